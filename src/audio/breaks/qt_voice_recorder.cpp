/*
 * Records the default audio input through a Qt capture session and turns the recorder's state
 * signals into start and stop steps that can be awaited. start() builds a fresh set of parts and
 * waits for the recording state; stop() waits for the stopped state, then hands back the file. The
 * parts stay after stop() until the next start() replaces them.
 */
#include "audio/breaks/qt_voice_recorder.h"

#include "l10n/app_localizations.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <chrono>
#include <stdexcept>

namespace fc::audio {

using namespace std::chrono_literals;

namespace {

// How long the media pipeline may take to start or to finalise its file.
constexpr auto kStateWait = 5s;

} // namespace

// Members are destroyed in reverse order, so the recorder and the input go before the session they
// are attached to.
struct QtVoiceRecorder::Parts {
    QMediaCaptureSession session;
    QAudioInput input;
    QMediaRecorder recorder;
};

QtVoiceRecorder::QtVoiceRecorder(QObject* parent)
    : VoiceRecorder(parent)
{
}

QtVoiceRecorder::~QtVoiceRecorder()
{
    if (m_parts && m_parts->recorder.recorderState() != QMediaRecorder::StoppedState)
        m_parts->recorder.stop();
}

bool QtVoiceRecorder::isRecording() const
{
    return m_parts && m_parts->recorder.recorderState() == QMediaRecorder::RecordingState;
}

QCoro::Task<> QtVoiceRecorder::start(QString path)
{
    if (isRecording())
        throw std::runtime_error(l10n::AppLocalizations::voiceRecorderBusy().toStdString());
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw std::runtime_error(l10n::AppLocalizations::voiceNoMicrophone().toStdString());

    // Replacing the parts destroys the recorder of an earlier call that is still waiting; its
    // QPointer turns null, so that start() throws and that stop() yields none.
    m_parts = std::make_unique<Parts>();
    Parts& parts = *m_parts;
    parts.input.setDevice(device);
    parts.session.setAudioInput(&parts.input);
    parts.session.setRecorder(&parts.recorder);
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    parts.recorder.setMediaFormat(format);
    parts.recorder.setAudioBitRate(64'000);
    parts.recorder.setAudioSampleRate(16'000);
    parts.recorder.setAudioChannelCount(1);
    parts.recorder.setEncodingMode(QMediaRecorder::ConstantBitRateEncoding);
    parts.recorder.setOutputLocation(QUrl::fromLocalFile(path));
    parts.recorder.record();

    // After a wait only this local pointer is used and no member, since this object may be gone by
    // then.
    QPointer<QMediaRecorder> recorder(&parts.recorder);
    // Recording may begin inside record() or later, so the state is tested before each wait. The 5
    // s limit holds for each state change, not for the whole start.
    while (recorder && recorder->error() == QMediaRecorder::NoError
           && recorder->recorderState() != QMediaRecorder::RecordingState) {
        const auto changed = co_await qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged, kStateWait);
        if (!changed)
            break;
    }
    if (!recorder)
        throw std::runtime_error(l10n::AppLocalizations::voiceRecorderFailed().toStdString());
    if (recorder->recorderState() != QMediaRecorder::RecordingState) {
        const QString reason = recorder->error() == QMediaRecorder::NoError ? l10n::AppLocalizations::voiceRecorderFailed()
                                                                          : recorder->errorString();
        recorder->stop();
        throw std::runtime_error(reason.toStdString());
    }
}

QCoro::Task<std::optional<QString>> QtVoiceRecorder::stop()
{
    if (!m_parts)
        co_return std::nullopt;
    QPointer<QMediaRecorder> recorder(&m_parts->recorder);
    // Read before stop() changes it. A paused recorder counts as recording here; one already
    // stopped yields none.
    const bool wasRecording = recorder->recorderState() != QMediaRecorder::StoppedState;
    recorder->stop();
    while (recorder && recorder->recorderState() != QMediaRecorder::StoppedState) {
        const auto changed = co_await qCoro(recorder.data(), &QMediaRecorder::recorderStateChanged, kStateWait);
        if (!changed)
            break;
    }
    if (!recorder || !wasRecording)
        co_return std::nullopt;
    // An empty location is not a local file and also yields none.
    const QUrl location = recorder->actualLocation();
    co_return location.isLocalFile() ? std::optional<QString>(location.toLocalFile()) : std::nullopt;
}

} // namespace fc::audio
