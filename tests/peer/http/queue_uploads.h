#pragma once
// The test peer's queue uploads: POST /api/queue-upload on the HTTP half puts the uploaded song
// straight into a room of the room model.
//
// The multipart body holds "roomId", optionally "insertAt", and one file part. The song becomes a
// queue item (its song id is the file name) at "insertAt", clamped to the queue, or at the end
// without one; the caller ("X-Dev-User-Id") is its adder, and the room's members get the new room
// state. Answers 201 {"insertAt", "placedAt"}; 400 without a file part, for an empty file or a
// position that is none, 415 for a file that is no audio the server plays, 404 for an unknown room.
// One-shot answers scripted for a file name stand in for its next uploads, in order.
//
// With a blob store (setBlobStore) the upload is real: its bytes are kept under their hash, which
// the queued song names, titled with the file name (and, for a WAV file, its length).

#include "peer/http/http_server.h"
#include "peer/http/pattern_routes.h"
#include "peer/models/room_model.h"

#include <QObject>
#include <QString>

#include <deque>
#include <map>
#include <optional>

namespace fc::test {

class PeerBlobStore;

class PeerQueueUploads : public QObject {
public:
    // Both must outlive this object.
    PeerQueueUploads(PeerHttpServer& http, PeerRoomModel& rooms, QObject* parent = nullptr);

    // The next upload of a file of that name gets this answer instead of being queued.
    void scriptUpload(const QString& fileName, PeerHttpAnswer answer) { m_scripted[fileName].push_back(std::move(answer)); }
    // Where the uploads keep their bytes (must outlive this object).
    void setBlobStore(PeerBlobStore* blobs) { m_blobs = blobs; }
    // Names the adder of a bearer-token upload (without one only "X-Dev-User-Id" names it).
    void setUserResolver(PeerUserResolver resolver) { m_resolver = std::move(resolver); }

private:
    std::optional<PeerHttpAnswer> answer(const PeerHttpRequest& request);

    PeerRoomModel& m_rooms;
    std::map<QString, std::deque<PeerHttpAnswer>> m_scripted;
    int m_nextItem = 1;
    PeerBlobStore* m_blobs = nullptr;
    PeerUserResolver m_resolver;
};

} // namespace fc::test
