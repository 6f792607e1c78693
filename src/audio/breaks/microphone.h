#pragma once
// Microphone: the stream of raw samples a clap break listens to, as the engine sees it.
//
// Format: 16-bit signed little-endian samples, one channel, 16,000 per second, with automatic
// gain, echo cancellation and noise suppression left off (a clap must reach the detector as the
// room made it). Chunks may have any length, odd ones included. The system's microphone is
// QtMicrophone; tests feed WAV files through a double of their own.
//
// All calls and signals on the UI thread.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace fc::audio {

class Microphone : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether this program may record (asked before every start).
    virtual bool hasPermission() = 0;
    // Opens the input and starts streaming; throws std::runtime_error with the reason when it cannot.
    virtual void start() = 0;
    // Stops streaming; nothing more arrives afterwards. Safe when not started.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;

signals:
    void chunk(QByteArray bytes);
    // The stream broke while running (device lost, server gone); it does not deliver any more.
    void failed(QString reason);
};

using MicrophoneFactory = std::function<std::unique_ptr<Microphone>()>;

} // namespace fc::audio
