#pragma once
// QtVoiceRecorder: the default audio input recorded through Qt Multimedia (a capture session with
// an audio input and a media recorder) as AAC-LC in an MPEG-4 file, 64 kbit/s, 16 kHz, mono. Qt
// Multimedia adds no gain control, echo cancellation or noise suppression of its own.

#include "audio/breaks/voice_recorder.h"

#include <memory>

namespace fc::audio {

class QtVoiceRecorder final : public VoiceRecorder {
    Q_OBJECT
public:
    explicit QtVoiceRecorder(QObject* parent = nullptr);
    ~QtVoiceRecorder() override;

    bool mayUse() override { return true; }
    QCoro::Task<> start(QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    bool isRecording() const override;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace fc::audio
