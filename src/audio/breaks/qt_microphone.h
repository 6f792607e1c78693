#pragma once
// QtMicrophone: the system's default audio input through Qt Multimedia, as a Microphone.
//
// Push mode: the audio source writes into a small sink device of ours, whose every write becomes a
// chunk (pull mode's readyRead is not delivered reliably on every back end). Qt Multimedia applies
// no gain control, echo cancellation or noise suppression of its own, so the samples arrive raw.
// Desktop Linux has no per-program microphone permission; hasPermission() is true there.

#include "audio/breaks/microphone.h"


#include <memory>

class QAudioSource;
class QIODevice;

namespace fc::audio {

class QtMicrophone final : public Microphone {
    Q_OBJECT
public:
    explicit QtMicrophone(QObject* parent = nullptr);
    ~QtMicrophone() override;

    bool hasPermission() override;
    void start() override;
    void stop() override;
    bool isRecording() const override;

private:
    void onStateChanged();

    std::unique_ptr<QAudioSource> m_source;
    std::unique_ptr<QIODevice> m_sink;
    bool m_stopping = false;
};

} // namespace fc::audio
