/*
 * Answers an upload POST by placing a new entry in a room's queue and replying with a JSON body.
 * The constructor registers answer as a route handler, and its steps run in a fixed order: route
 * match, form parts, scripted replies, room lookup, storage, insertion. A failure at one step
 * returns before the queue is touched.
 */
#include "queue_uploads.h"

#include "blob_store.h"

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
    if (request.method != "POST" || request.rawPath != "/api/queue-upload")
        return std::nullopt;
    const PeerMultipartPart* file = nullptr;
    std::string roomId;
    std::optional<long long> insertAt;
    // If a part name is repeated, the last one wins. An insertAt that is not a number parses as 0,
    // which means the front of the queue.
    for (const PeerMultipartPart& part : request.parts) {
        if (part.name == QLatin1String("file"))
            file = &part;
        else if (part.name == QLatin1String("roomId"))
            roomId = part.data.toStdString();
        else if (part.name == QLatin1String("insertAt"))
            insertAt = part.data.toLongLong();
    }
    if (!file)
        return message(400, "No file");
    const QString fileName = file->fileName.value_or(QString());
    // A scripted reply is used up once and comes before the room lookup, so such an upload changes
    // neither the queue nor the blob store.
    const auto scripted = m_scripted.find(fileName);
    if (scripted != m_scripted.end() && !scripted->second.empty()) {
        PeerHttpAnswer scriptedAnswer = std::move(scripted->second.front());
        scripted->second.pop_front();
        return scriptedAnswer;
    }
    if (!m_rooms.room(roomId))
        return message(404, "Room not found");
    const std::string adder = m_resolver ? peerCaller(request, m_resolver).value_or(std::string())
                                         : request.header("X-Dev-User-Id").toStdString();
    PeerRoomModel::ItemData item{"uploaded-" + std::to_string(m_nextItem++), fileName.toStdString(), 180'000, adder};
    if (m_blobs) {
        const std::optional<std::string> sha = m_blobs->put(file->data);
        if (!sha)
            return message(500, "The file could not be stored");
        item.blobSha = *sha;
        item.title = fileName.toStdString();
        item.durationMs = PeerBlobStore::wavDurationMs(file->data).value_or(item.durationMs);
    }
    long long placedAt = 0;
    m_rooms.edit(roomId, [&](PeerRoomModel::RoomData& room) {
        const auto size = static_cast<long long>(room.queue.size());
        // With three entries queued, insertAt 9 is placed at 3 and -2 at 0. The reply reports that
        // place as placedAt, but echoes the requested number as insertAt.
        placedAt = insertAt ? std::clamp(*insertAt, 0LL, size) : size;
        room.queue.insert(room.queue.begin() + placedAt, item);
    });
    protocol::Json body{{"placedAt", placedAt}};
    body["insertAt"] = insertAt ? protocol::Json(*insertAt) : protocol::Json(nullptr);
    return PeerHttpAnswer::json(201, QByteArray::fromStdString(body.dump()));
}

} // namespace fc::test
