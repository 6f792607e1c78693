#include "audio/breaks/qt_microphone.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include <stdexcept>

namespace fc::audio {

namespace {

// Hands every write of the audio source on as one chunk, on a later turn of the event loop: whoever
// hears a clap in it may stop the microphone, which must not happen inside the source's own write.
class ChunkSink final : public QIODevice {
public:
    explicit ChunkSink(Microphone& microphone)
        : m_microphone(&microphone)
    {
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (size > 0 && m_microphone) {
            QMetaObject::invokeMethod(
                m_microphone,
                [microphone = m_microphone, bytes = QByteArray(data, static_cast<qsizetype>(size))] {
                    if (microphone)
                        emit microphone->chunk(bytes);
                },
                Qt::QueuedConnection);
        }
        return size;
    }

private:
    QPointer<Microphone> m_microphone;
};

QAudioFormat clapFormat()
{
    QAudioFormat format;
    format.setSampleRate(16'000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("the microphone could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the microphone stopped delivering audio");
    case QAudio::UnderrunError:
        return QStringLiteral("the microphone ran out of data");
    case QAudio::FatalError:
        return QStringLiteral("the audio system failed");
    case QAudio::NoError:
        break;
    }
    return QStringLiteral("unknown microphone error");
}

} // namespace

QtMicrophone::QtMicrophone(QObject* parent)
    : Microphone(parent)
{
}

QtMicrophone::~QtMicrophone()
{
    stop();
}

bool QtMicrophone::hasPermission()
{
    return true;
}

void QtMicrophone::start()
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw std::runtime_error("no microphone is connected");
    const QAudioFormat format = clapFormat();
    if (!device.isFormatSupported(format))
        throw std::runtime_error("the microphone does not record 16 kHz mono 16-bit audio");
    m_source = std::make_unique<QAudioSource>(device, format);
    // Small buffers: a clap must reach the detector within a few frames.
    m_source->setBufferSize(16'000 * 2 / 50);
    m_sink = std::make_unique<ChunkSink>(*this);
    m_sink->open(QIODevice::WriteOnly);
    m_stopping = false;
    m_source->start(m_sink.get());
    if (m_source->error() != QAudio::NoError) {
        const QString reason = describe(m_source->error());
        stop();
        throw std::runtime_error(reason.toStdString());
    }
    // Watched only once started: a failed start is reported by the throw alone.
    connect(m_source.get(), &QAudioSource::stateChanged, this, &QtMicrophone::onStateChanged);
}

void QtMicrophone::stop()
{
    if (!m_source)
        return;
    m_stopping = true;
    m_source->disconnect(this);
    m_source->stop();
    // Stop may be asked for from inside the source's own signals: both go once those have returned.
    m_source.release()->deleteLater();
    m_sink.release()->deleteLater();
}

bool QtMicrophone::isRecording() const
{
    return m_source && m_source->state() != QAudio::StoppedState;
}

void QtMicrophone::onStateChanged()
{
    if (!m_source || m_stopping)
        return;
    if (m_source->state() == QAudio::StoppedState && m_source->error() != QAudio::NoError)
        QMetaObject::invokeMethod(this, [this, reason = describe(m_source->error())] { emit failed(reason); }, Qt::QueuedConnection);
}

} // namespace fc::audio
