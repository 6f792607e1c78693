#pragma once
// What the sound tests and the benchmarks that listen to the engine share: a null sink of their own
// on the PulseAudio server of PULSE_SERVER, recorded from its monitor in real time (mono 16-bit at
// 44.1 kHz, 10 ms of recorder latency asked for, alike for every figure), the libmpv decks that play
// into it, and the onsets in what was recorded. The sink is unloaded when it goes.

#include "audio/decks/mpv_audio_deck.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

namespace fc::test {

class RecordedSink {
public:
    static constexpr int kRate = 44'100;

    // `prefix` and this process's id name the sink, so that runs side by side do not meet.
    explicit RecordedSink(const QString& prefix)
        : m_name(QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid()))
    {
        QProcess load;
        load.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                             QStringLiteral("sink_name=") + m_name});
        if (!load.waitForFinished(10'000) || load.exitCode() != 0)
            return;
        m_module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
        m_recorder.start(QStringLiteral("parec"), {QStringLiteral("-d"), m_name + QStringLiteral(".monitor"),
                                                   QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                                                   QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=10")});
        m_ready = m_recorder.waitForStarted(10'000);
    }
    ~RecordedSink()
    {
        stop();
        if (!m_module.isEmpty())
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_module});
    }
    RecordedSink(const RecordedSink&) = delete;
    RecordedSink& operator=(const RecordedSink&) = delete;

    // False when the sound server took no sink or the recorder did not start.
    bool ready() const { return m_ready; }
    // The decks of this factory play into the sink.
    audio::AudioDeckFactory deckFactory() const
    {
        return audio::mpvDeckFactory({.audioOutput = "pulse", .options = {{"audio-device", "pulse/" + m_name.toUtf8()}}});
    }

    // Drops what was recorded so far; what take() and firstSound() read counts from now.
    void mark()
    {
        m_recorder.readAllStandardOutput();
        m_frames.clear();
        m_firstSoundChecked = 0;
    }
    // Every frame recorded since the mark, full scale ±1.
    const std::vector<double>& take()
    {
        const QByteArray bytes = m_recorder.readAllStandardOutput();
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            m_frames.push_back(qFromLittleEndian<qint16>(bytes.constData() + i) / 32768.0);
        return m_frames;
    }
    // The first sample since the mark louder than `level`, in ms after the mark, once there is one.
    std::optional<double> firstSound(double level = 1'000.0 / 32768.0)
    {
        take();
        for (; m_firstSoundChecked < m_frames.size(); ++m_firstSoundChecked) {
            if (std::abs(m_frames[m_firstSoundChecked]) > level)
                return 1000.0 * static_cast<double>(m_firstSoundChecked) / kRate;
        }
        return std::nullopt;
    }

    // Ends the recording (what was recorded stays readable through take()).
    void stop()
    {
        if (m_recorder.state() != QProcess::NotRunning) {
            m_recorder.kill();
            m_recorder.waitForFinished();
        }
    }

private:
    QString m_name;
    QString m_module;
    QProcess m_recorder;
    bool m_ready = false;
    std::vector<double> m_frames;
    std::size_t m_firstSoundChecked = 0;
};

// The first sample of each sound in `frames`, in ms: a sample above `level` after more than `quietMs`
// of samples at or below it.
inline std::vector<double> onsetsMs(const std::vector<double>& frames, double level = 0.05, double quietMs = 5.0)
{
    std::vector<double> onsets;
    const auto quiet = static_cast<std::ptrdiff_t>(quietMs * RecordedSink::kRate / 1000.0);
    std::ptrdiff_t last = -1'000'000'000;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (std::abs(frames[i]) <= level)
            continue;
        const auto at = static_cast<std::ptrdiff_t>(i);
        if (at - last > quiet)
            onsets.push_back(1000.0 * static_cast<double>(i) / RecordedSink::kRate);
        last = at;
    }
    return onsets;
}

} // namespace fc::test
