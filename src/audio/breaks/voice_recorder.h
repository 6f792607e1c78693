#pragma once
// VoiceRecorder: records a spoken command to a file. The voice command dialog holds one; tests use
// a double that writes a file of its own.
//
// start() begins recording into `path` (which the caller created, empty and private) and completes
// once the recorder really records; it throws std::runtime_error with a readable reason when it
// cannot (no input device, no encoder). stop() ends the recording and completes with the file the
// recorder actually wrote once it is finalised — which may differ from `path` (a container suffix
// appended) — or with none when nothing was recorded.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace fc::audio {

class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the microphone may be used. Desktop Linux asks no per-program permission: true there.
    virtual bool mayUse() = 0;
    virtual QCoro::Task<> start(QString path) = 0;
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual bool isRecording() const = 0;
};

} // namespace fc::audio
