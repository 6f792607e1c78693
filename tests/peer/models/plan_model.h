#pragma once
// The peer's plan model: the users' rounds, heats and socials behind the plan REST routes, and
// starting them in a room, which puts their songs into that room's queue in the room model.
//
// Every route checks what it is sent: a key the route does not set (ids, the owner, what the server
// keeps), a value of the wrong type or out of its range (request_body.h), a change that leaves the
// template unreadable, a room or round that does not exist: refused with the field named, unchanged.
//
//   POST   /api/rounds {"name"}                       201, the new round
//   PATCH  /api/rounds/{id}                           the change set applied: a null removes a value,
//          and so do empty filler ids and an empty break mode
//   DELETE /api/rounds/{id}                           204
//   POST   /api/rounds/{id}/slots                     201, the round with the new dance last
//   PATCH  /api/rounds/{id}/slots/{slotId}, DELETE …  the round
//   POST   /api/rounds/{id}/play {"roomId", "afterItemId"?}
//   …and the same for /api/socials (slots, no break key) and /api/heats (…/rounds/{refId}, where a
//   PATCH with "position" moves the reference and any other keys override the round's settings).
//
// Starting: every dance draws a song from its source (a track unless it is scripted missing, the
// scripted songs of a folder, of the whole library or of a playlist, taken in turn). A dance with
// no song is a warning ("missing_track", "empty_folder", "empty_playlist"). A round with a warning
// is refused with 409 "round_not_configured", one without dances with "nothing_to_play"; a heat
// plays what it can and is refused with "nothing_to_play" only when nothing plays; a social is
// refused with "social_not_configured", or "social_already_active" while another runs in the
// room; a started social tags its songs with the new instance id, the social's name and each dance's
// label, and becomes the room's running social (which "social_stop" ends). Songs go after "afterItemId" when the room has that item (the answer's placement is then
// "after_item"), otherwise at the end of the queue with no placement; a round dance's break follows
// it as a break item. Each queue item carries the instance id of the answer ("roundInstanceId",
// "heatInstanceId" or "socialInstanceId"): a round's items also its name ("roundName") and, for
// songs, the dance's label ("roundLabel"); a heat's items the heat's name and, per round of the
// heat, a round instance id of their own with that round's name and the dances' labels. Every edit answers 404 for a template of another user and 401 without one.
//
// With a library (setLibrary) the dances draw from the plan owner's library instead of the scripted
// lists: a track source finds that song (else "missing_track"), a folder source its songs (every
// song of the library without a folder), a playlist source its songs, each in turn; the queued
// entries carry the library's songs.
//
// Everything the model keeps travels in one snapshot (snapshot, restore); changed(userId) follows
// every change a route makes, for that user. Over a room session (pushStatesOver) each user's
// connections get the whole lists ("rounds_state", "heats_state", "socials_state") after the welcome
// and after every change, as a server tells its clients of every plan edit.

#include "peer/http/http_server.h"
#include "peer/http/pattern_routes.h"
#include "peer/models/room_model.h"
#include "peer/socket/ws_server.h"

#include "protocol/json_fields.h"

#include <QObject>

#include <chrono>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fc::test {

class PeerLibraryModel;

class PeerPlanModel : public QObject {
    Q_OBJECT
public:
    // Registers the routes on `http`; `rooms` (may be null: every start then answers 404) receives
    // the started songs. Both must outlive this object.
    PeerPlanModel(PeerHttpServer& http, PeerRoomModel* rooms, QObject* parent = nullptr);

    // Pushes the user's three template lists to each connection of `ws` right after its welcome, and
    // again to a user's connections whenever that user's plans change. `ws` must outlive this object.
    void pushStatesOver(PeerWsServer& ws);

    // ---- script ----------------------------------------------------------------------------------
    void setUserResolver(PeerUserResolver resolver) { m_routes.setUserResolver(std::move(resolver)); }
    void setFolderTracks(const std::string& folderId, std::vector<std::string> trackIds) { m_folders[folderId] = std::move(trackIds); }
    // The songs a folder source without a folder draws from.
    void setLibraryTracks(std::vector<std::string> trackIds) { m_library = std::move(trackIds); }
    void setPlaylistTracks(const std::string& playlistId, std::vector<std::string> trackIds) { m_playlists[playlistId] = std::move(trackIds); }
    // Track sources naming this song find nothing.
    void setMissingTrack(const std::string& trackId) { m_missing.insert(trackId); }
    // Ends the social running in a room (its entries stay).
    void stopSocial(const std::string& roomId);
    // When a start's songs reach the room's queue: with the answer (the default), `delay` of real
    // time after it, or never (the answer still reports them).
    enum class ItemArrival { atOnce, delayed, never };
    void setItemArrival(ItemArrival arrival, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        m_arrival = arrival;
        m_arrivalDelay = delay;
    }
    // Starts put their songs at the end of the queue and answer without a placement even when given
    // "afterItemId", as a server that does not place them does.
    void setIgnoreAfterItem(bool ignore) { m_ignoreAfterItem = ignore; }
    // The users' libraries the dances draw from (must outlive this object).
    void setLibrary(const PeerLibraryModel* library) { m_libraryModel = library; }
    // Drops every plan of a user.
    void forgetUser(const std::string& userId);

    // ---- record ----------------------------------------------------------------------------------
    // A template's wire form, or null.
    const protocol::Json* round(const std::string& id) const;
    const protocol::Json* heat(const std::string& id) const;
    const protocol::Json* social(const std::string& id) const;
    // The social running in a room, if any.
    std::optional<std::string> activeSocial(const std::string& roomId) const;
    // A user's templates of one kind ("rounds", "heats", "socials") in their order.
    protocol::Json templatesOf(const std::string& userId, const std::string& kind) const;

    // ---- keep ------------------------------------------------------------------------------------
    protocol::Json snapshot() const;
    void restore(const protocol::Json& snapshot);

signals:
    void changed(const std::string& userId);

private:
    using Json = protocol::Json;
    using Templates = std::map<std::string, Json>;
    struct Draw {
        std::optional<std::string> trackId;
        std::string reason; // why there is none
        std::optional<Json> track = std::nullopt; // the library's song
    };

    // Songs to queue: a track id, or none for a break, a length, the dance's label (songs only) and,
    // inside a heat, the round run the entry belongs to.
    struct Entry {
        std::optional<std::string> trackId;
        // The library's song, when the plan draws from a library.
        std::optional<Json> track = std::nullopt;
        std::int64_t durationMs = 0;
        std::optional<std::string> label = std::nullopt;
        std::optional<std::string> roundInstanceId = std::nullopt;
        std::optional<std::string> roundName = std::nullopt;
    };
    using Items = std::vector<Entry>;
    // A 400 answer when an edited template no longer reads.
    using Validate = std::optional<PeerHttpAnswer> (*)(const Json& changed);
    using OwnedHandler = std::function<PeerHttpAnswer(const PeerHttpRequest&, Json& plan, const QStringList& ids)>;
    // One kind of plan: its routes below `path`, its templates, the key of its entry list (which
    // is also the path segment of an entry) and its check of an edited template.
    struct Kind {
        QString path;
        Templates& templates;
        std::string listKey;
        Validate validate;
    };

    void installRounds();
    void installHeats();
    void installSocials();
    // Creating and deleting a template and deleting one of its entries.
    void installCommon(const Kind& kind, const std::string& prefix, const std::string& nameMissing);
    // Editing a template's `allowed` keys.
    void installEdit(const Kind& kind, std::set<std::string> allowed);
    // Adding a dance with the `allowed` keys of the body.
    void installAddSlot(const Kind& kind, const std::string& slotPrefix, std::set<std::string> allowed);
    // Editing an entry's `allowed` keys; `reorders`: the entries are then sorted by position again.
    void installEditEntry(const Kind& kind, std::set<std::string> allowed, bool reorders);
    // A route on a template of the signed-in caller named by the first id; 404 for any other.
    void addOwned(const QByteArray& method, const QString& pattern, Templates& templates, OwnedHandler handler);
    // The caller's own template, or null.
    static Json* owned(Templates& templates, const std::string& caller, const std::string& id);
    // The room a start names and the item its songs go after (refused: a room the server does not
    // have, a field of the wrong type; `placed`: the start takes "afterItemId").
    std::pair<std::string, std::optional<std::string>> startIn(const PeerHttpRequest& request, bool placed = true) const;
    // A song for a dance of `owner`'s plan.
    Draw draw(const Json& source, const std::string& owner);
    Draw drawFromLibrary(const Json& source, const std::string& owner);
    // Draws the dance's song and queues it with the break after it, both tagged with `round` (a
    // round run inside a heat: its instance id and name); the draw says why when none.
    Draw queueDance(const Json& slot, const std::string& owner, Items& items,
                    const std::optional<std::pair<std::string, std::string>>& round = std::nullopt);
    // The instance a start makes: its key in the answer and on its queue items, its id and the
    // plan's name (which the items carry as the round's or heat's name).
    struct Instance {
        std::string key;
        std::string id;
        std::string name = {};
    };
    // Puts songs of the instance into the room (as the arrival knob says); the placement when they
    // go after the anchor.
    std::optional<std::string> launch(const std::string& roomId, const std::optional<std::string>& afterItemId,
                                      const Items& items, const Instance& instance);
    // The same for entries made by the caller (a social's, tagged with its run).
    std::optional<std::string> launchItems(const std::string& roomId, const std::optional<std::string>& afterItemId,
                                           std::vector<PeerRoomModel::ItemData> added);
    // The answer to a round's or a heat's start.
    Json started(const Instance& instance, const Items& items, Json warnings, const std::optional<std::string>& placement);
    std::string nextId(const std::string& prefix);
    void pushStates(PeerWsConnection& connection) const;

    PeerHttpServer& m_http;
    PeerRoomModel* m_rooms;
    PeerPatternRoutes m_routes;
    Templates m_rounds;
    Templates m_heats;
    Templates m_socials;
    std::map<std::string, std::vector<std::string>> m_folders;
    std::map<std::string, std::vector<std::string>> m_playlists;
    std::vector<std::string> m_library;
    std::set<std::string> m_missing;
    std::map<std::string, int> m_counters;
    std::int64_t m_clock = 1'700'000'000'000;
    ItemArrival m_arrival = ItemArrival::atOnce;
    std::chrono::milliseconds m_arrivalDelay{0};
    bool m_ignoreAfterItem = false;
    const PeerLibraryModel* m_libraryModel = nullptr;
    PeerWsServer* m_ws = nullptr;
};

} // namespace fc::test
