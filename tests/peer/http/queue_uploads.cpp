/*
 * Answers song uploads by checking the form, optionally storing the bytes, and editing the room's
 * queue. A scripted answer for the file name ends the request before any of that. Otherwise the
 * form fields, the file and the room are checked in that order, and only then is anything stored
 * or a queue item built. The item's id and place are settled inside the room edit, where the
 * current queue is at hand.
 */
#include "peer/http/queue_uploads.h"

#include "peer/store/blob_store.h"
#include "peer/input/request_body.h"

#include <algorithm>

namespace fc::test {

namespace {

PeerHttpAnswer message(int status, const char* text)
{
    protocol::Json body{{"message", text}};
    return PeerHttpAnswer::json(status, QByteArray::fromStdString(body.dump()));
}

} // namespace

PeerQueueUploads::PeerQueueUploads(PeerHttpServer& http, PeerRoomModel& rooms, QObject* parent)
    : QObject(parent)
    , m_rooms(rooms)
{
    http.addRouteFamily([this](const PeerHttpRequest& request) { return answer(request); });
}

std::optional<PeerHttpAnswer> PeerQueueUploads::answer(const PeerHttpRequest& request)
{
    // An empty result means the request is not for this family.
    if (request.method != "POST" || request.rawPath != "/api/queue-upload")
        return std::nullopt;
    const auto named = std::find_if(request.parts.begin(), request.parts.end(),
                                    [](const PeerMultipartPart& part) { return part.name == QLatin1String("file"); });
    const QString fileName = named == request.parts.end() ? QString() : named->fileName.value_or(QString());
    const auto scripted = m_scripted.find(fileName);
    // Scripted answers come before the checks, so they also apply to an upload that names no room.
    // Once a name's list is used up, its uploads are handled normally.
    if (named != request.parts.end() && scripted != m_scripted.end() && !scripted->second.empty()) {
        PeerHttpAnswer scriptedAnswer = std::move(scripted->second.front());
        scripted->second.pop_front();
        return scriptedAnswer;
    }
    const std::string roomId = peerPart(request, QStringLiteral("roomId")).value_or(QByteArray()).toStdString();
    if (roomId.empty())
        peerRefuse(400, "roomId", "\"roomId\" is required.");
    std::optional<long long> insertAt;
    if (const auto part = peerPart(request, QStringLiteral("insertAt"))) {
        bool ok = false;
        // Spaces around the number are accepted, so " 3 " means 3, while "abc" and "-1" are
        // refused.
        insertAt = part->trimmed().toLongLong(&ok);
        if (!ok || *insertAt < 0)
            peerRefuse(400, "insertAt", "\"insertAt\" must be a queue position (0 or more).");
    }
    const PeerMultipartPart& file = peerAudioPart(request, QStringLiteral("file"));
    if (!m_rooms.room(roomId))
        peerRefuse(404, "roomId", "There is no room \"" + roomId + "\" (\"roomId\").");
    // An upload without a known caller is not refused; its adder is then the empty string.
    const std::string adder = m_resolver ? peerCaller(request, m_resolver).value_or(std::string())
                                         : request.header("X-Dev-User-Id").toStdString();
    // The id stays empty until the edit below. 180000 ms, three minutes, is the length used
    // without a blob store or when no WAV length can be read.
    PeerRoomModel::ItemData item{{}, fileName.toStdString(), 180'000, adder};
    if (m_blobs) {
        const std::optional<std::string> sha = m_blobs->put(file.data);
        if (!sha)
            return message(500, "The file could not be stored");
        item.blobSha = *sha;
        item.title = fileName.toStdString();
        item.durationMs = PeerBlobStore::wavDurationMs(file.data).value_or(item.durationMs);
    }
    long long placedAt = 0;
    m_rooms.edit(roomId, [&](PeerRoomModel::RoomData& room) {
        // A restarted server numbers its uploads from 1 again: ids already queued are passed over.
        do {
            item.id = "uploaded-" + std::to_string(m_nextItem++);
        } while (room.item(item.id));
        const auto size = static_cast<long long>(room.queue.size());
        // With three songs queued, a requested 10 gives 3, a requested 0 gives the front, and no
        // request gives 3, the end.
        placedAt = insertAt ? std::clamp(*insertAt, 0LL, size) : size;
        room.queue.insert(room.queue.begin() + placedAt, item);
    });
    protocol::Json body{{"placedAt", placedAt}};
    // Echoes the position asked for, not the clamped one, so a request for 10 in a queue of three
    // answers insertAt 10 and placedAt 3.
    body["insertAt"] = insertAt ? protocol::Json(*insertAt) : protocol::Json(nullptr);
    return PeerHttpAnswer::json(201, QByteArray::fromStdString(body.dump()));
}

} // namespace fc::test
