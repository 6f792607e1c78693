#pragma once
// BridgeCommandQueue: sends a streaming driver's playback commands strictly one after another.
//
// Commands go out in the order given, at most one in flight. A keyed command (volume, rate) that
// arrives while an earlier one with the same key still waits takes that one's place, so a fade that
// sends a volume every 80 ms to a slower server only ever sends the latest waiting value. Only the
// unbroken run of keyed commands at the end of the waiting list is searched: nothing jumps over a
// command without a key, and the one in flight is never touched.
//
// Every caller gets a yes or no and never a failure: the send function's answer for the command that
// finally went out in its entry, false when the send function fails (at once or later), false when
// the entry is cleared. The queue knows nothing about REST; the driver gives it the send function.
// All of it runs on the UI thread.

#include "protocol/json_fields.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fc::audio {

struct BridgeCommand {
    QString name;                         // the last path segment of the command ("play", "volume")
    std::optional<protocol::Json> body{}; // a JSON object, or none without arguments
    std::optional<QString> key{};         // commands with equal keys coalesce; none never merges

    // A command with the key its name takes: "volume" and "rate" coalesce, the others do not.
    static BridgeCommand of(QString name, std::optional<protocol::Json> body = std::nullopt);

    // For the log: the name, then a blank and the body when there is one.
    QString text() const;

    friend bool operator==(const BridgeCommand&, const BridgeCommand&) = default;
};

class BridgeCommandQueue {
public:
    // Sends one command; true on success. It may throw or fail later: both count as false.
    using SendFunction = std::function<QCoro::Task<bool>(BridgeCommand)>;

    explicit BridgeCommandQueue(SendFunction send);
    // Clears: nobody waits forever on a queue that is gone. A command in flight still completes.
    ~BridgeCommandQueue();
    BridgeCommandQueue(const BridgeCommandQueue&) = delete;
    BridgeCommandQueue& operator=(const BridgeCommandQueue&) = delete;

    // Queues the command (or lets it replace a waiting one with its key) and completes with the
    // result of its entry.
    QCoro::Task<bool> send(BridgeCommand command);

    // Every waiting entry completes with false and the list empties; the command in flight is left
    // to complete with its own result.
    void clear();

    // The waiting commands, first first; the one in flight is not among them.
    std::vector<BridgeCommand> pending() const;

private:
    struct Result;
    struct PendingCommand {
        BridgeCommand command;
        std::shared_ptr<Result> result; // shared by every caller whose command this entry carries
    };
    struct State {
        SendFunction send;
        std::deque<PendingCommand> pending;
        bool draining = false;
    };

    static void startDrain(const std::shared_ptr<State>& state);
    static QCoro::Task<> drain(std::shared_ptr<State> state);
    static QCoro::Task<bool> resultOf(std::shared_ptr<Result> result);

    std::shared_ptr<State> m_state;
};

} // namespace fc::audio
