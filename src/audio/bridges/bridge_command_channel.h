#pragma once
// BridgeCommandChannel: the way a streaming driver's playback commands reach the server.
//
// Each command waits its turn in a BridgeCommandQueue and goes out as a POST of its body, or "{}"
// without one, to "<prefix><name>". "volume", "rate" and "cue-next" are quiet: they wait 5 s at most
// for an answer, and their answer leaves the driver's state alone. Success is 204 alone. What a loud
// command's answer means is the driver's own business: the channel hands it to the driver's read
// function, unless the channel went away while the answer was awaited. Without a REST client a
// command is neither queued nor sent and gives false. All of it runs on the UI thread.

#include "audio/bridges/bridge_command_queue.h"
#include "audio/engine/playback_seams.h"
#include "services/rest/api_client.h"
#include "util/time/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace fc::audio {

class BridgeCommandChannel {
public:
    static constexpr Millis kQuietTimeout{5'000};

    // How a loud command came back: the server's answer, or the failure's text when none came.
    struct Reply {
        std::optional<ApiResponse> response{}; // none: no connection or no answer
        QString failure{};

        bool accepted() const { return response && response->status == 204; }
    };
    using ReadFunction = std::function<void(const Reply&)>;

    // `pathPrefix` begins and ends with "/"; `apiClient` is asked again for every command.
    BridgeCommandChannel(ApiClientSource apiClient, QString pathPrefix, ReadFunction read);
    BridgeCommandChannel(const BridgeCommandChannel&) = delete;
    BridgeCommandChannel& operator=(const BridgeCommandChannel&) = delete;

    // Queues the command; true when the server accepted it (or the command that replaced it).
    QCoro::Task<bool> send(BridgeCommand command);

    // Every waiting command gives false; the one in flight completes.
    void clear() { m_queue.clear(); }

private:
    QCoro::Task<bool> post(BridgeCommand command);

    ApiClientSource m_apiClient;
    QString m_pathPrefix;
    // Shared only so that an answer arriving after the channel has gone finds no reader.
    std::shared_ptr<const ReadFunction> m_read;
    BridgeCommandQueue m_queue;
};

} // namespace fc::audio
