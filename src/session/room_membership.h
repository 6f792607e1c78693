#pragma once
// RoomMembership: where the session stands with its room, as one value with pure transitions.
//
// It knows whether this socket is inside a room, which room is held on screen across a drop (and,
// after the next welcome, under which connection it is being rejoined), which room waits to be
// joined after the next welcome, the join request the controller sent itself (and whether the user
// left while it was in flight), the name of the room being rejoined, and the room as last seen.
//
// Transitions change only the value and return what the controller has to do about them (send,
// publish, clear holders, start or stop timers); the controller owns every side effect. The rules a
// returning master follows (planRejoin) and what the client last saw of a room (RoomSighting) live
// here too.

#include "protocol/room.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace fc {

// What the client last saw of a room.
struct RoomSighting {
    std::optional<std::int64_t> revision{};
    std::optional<std::string> incarnation{};
    std::optional<std::string> activeItemId{};
    bool playing = false;

    static RoomSighting of(const protocol::Room& room);
    friend bool operator==(const RoomSighting&, const RoomSighting&) = default;
};

// What a returning master re-asserts after getting back into its room.
struct RejoinPlan {
    std::optional<std::string> activeItemId{};
    std::optional<bool> playing{};
    bool resendPush = false;

    friend bool operator==(const RejoinPlan&, const RejoinPlan&) = default;
};

struct RejoinInput {
    bool isMasterNow = false;                      // this connection is master of the returned room
    std::optional<RoomSighting> lastSighting{};    // the room as last seen before the drop
    std::optional<std::string> localActiveItemId{};// the held room's active item (the master's choice)
    bool localPlaying = false;                     // the held room's playing flag
    RoomSighting returned{};                       // the room the server gave back
    std::function<bool(const std::string&)> inReturnedQueue{};
    bool wasMaster = false;                        // this device was master of the held room
};

// A returning master re-asserts a choice only while the room counts as unchanged, or where the
// server still shows what the master last saw; a change made by another member meanwhile wins.
// Members, and devices that lost the master role, adopt the server's room (the empty plan).
RejoinPlan planRejoin(const RejoinInput& input);

class RoomMembership {
public:
    // The room on screen when the socket dropped.
    struct ShownRoom {
        std::string id;
        QString name;
    };

    // What a welcome means for the held room (before the state goes to "ready").
    struct Welcomed {
        bool heldCounts = false;                   // the held room is still on screen: it is rejoined
        std::optional<std::string> heldRoomId{};   // the held room as it was at the welcome
        std::optional<std::string> pendingRoomId{};// the room that waited for this welcome (now taken)

        friend bool operator==(const Welcomed&, const Welcomed&) = default;
    };

    // Which room the controller joins after a welcome (after the state went to "ready").
    struct WelcomeJoin {
        std::optional<std::string> target{}; // none: nothing to join
        bool releaseHeld = false;          // a join from outside goes elsewhere: the held room goes

        friend bool operator==(const WelcomeJoin&, const WelcomeJoin&) = default;
    };

    // What a "room_state" means.
    struct RoomArrival {
        enum class Kind {
            leaveAgain, // the answer to a rejoin the user left meanwhile: leave again, show nothing
            stale,      // sent before the server handled the user's leave of this room: ignored
            rejoined,   // the held room came back: complete the rejoin
            entered,    // any other room state: the room is shown as it is
        };
        Kind kind = Kind::entered;
        // rejoined: the new connection of the held room; entered: the connection a released held
        // room was held under (published again).
        std::optional<std::string> connId{};
        // entered: a held room was released.
        bool releasedHeld = false;
        // rejoined: the room as last seen before the drop.
        std::optional<RoomSighting> lastSighting{};

        friend bool operator==(const RoomArrival&, const RoomArrival&) = default;
    };

    // The answer to the controller's own join was an error.
    struct JoinRefusal {
        bool abandoned = false;                 // the user had already left: nothing more happens
        std::optional<QString> lostRoomName{};  // otherwise the held room goes; named when known

        friend bool operator==(const JoinRefusal&, const JoinRefusal&) = default;
    };

    // Every field, for building a value in a test and comparing one.
    struct Fields {
        bool inRoom = false;                          // this socket is inside a room
        std::optional<std::string> heldRoomId{};      // the room on screen kept across a drop
        std::optional<std::string> heldConnId{};      // the connection the held room is rejoined under
        std::optional<std::string> pendingRoomId{};   // joined after the next welcome
        std::optional<std::string> joinRequestId{};   // the controller's own join in flight
        std::optional<std::string> joinRoomId{};      // and its room
        bool abandonJoin = false;                     // the user left while that join was in flight
        std::optional<QString> rejoinRoomName{};      // the name of the room being rejoined
        std::optional<RoomSighting> lastSighting{};   // the room as last seen
        std::optional<std::string> leavingRoomId{};   // the room the user left, until the server answers
        std::optional<std::string> leaveRequestId{};  // that leave's message

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    RoomMembership() = default;
    explicit RoomMembership(Fields fields)
        : m(std::move(fields))
    {
    }
    const Fields& fields() const { return m; }
    friend bool operator==(const RoomMembership&, const RoomMembership&) = default;

    // ---- reading --------------------------------------------------------------------------------
    bool inRoom() const { return m.inRoom; }
    const std::optional<std::string>& heldRoomId() const { return m.heldRoomId; }
    const std::optional<std::string>& heldConnId() const { return m.heldConnId; }

    // ---- transitions ----------------------------------------------------------------------------
    // The last room of an earlier run waits for the first welcome unless a room waits already.
    void restoreLastRoom(std::optional<std::string> roomId);
    // A welcome on `connectionId` while `shownRoomId` is on screen: the held room counts only while
    // it is still the room on screen; the waiting room is taken.
    Welcomed welcome(const std::string& connectionId, const std::optional<std::string>& shownRoomId);
    // After "ready" went out: the held room is rejoined unless a join from outside (`outsideJoinRoomId`)
    // goes elsewhere; otherwise the waiting room, unless a join from outside handles it. Forgets
    // the join tracked before.
    WelcomeJoin planWelcomeJoin(const Welcomed& welcomed, const std::optional<std::string>& outsideJoinRoomId);
    // The controller sent its own join `requestId` for `roomId`.
    void trackJoin(std::string requestId, std::string roomId);
    // Nothing to join after the welcome: no rejoin name is kept.
    void noJoin() { m.rejoinRoomName.reset(); }
    // The socket is gone: out of the room.
    void socketLost() { m.inRoom = false; }
    // After a drop with a session to reconnect: the room on screen (if any) is held and waits to be
    // joined again after the next welcome; the held room's old connection no longer counts.
    void hold(const std::optional<ShownRoom>& shown);
    // The held room goes; returns the connection it was held under.
    std::optional<std::string> releaseHeld();
    // The user left or closed the room: nothing waits to be joined (the held room is released by
    // the controller).
    void forgetPending() { m.pendingRoomId.reset(); }
    // The user leaves: out of the room at once. Where the leave went out (`leaveRequestId`), states of
    // `roomId` the server sent before it handled the leave can still arrive; they are stale until the
    // server answers that leave.
    void left(const std::optional<std::string>& roomId = std::nullopt, const std::optional<std::string>& leaveRequestId = std::nullopt);
    // An "ack" or "error" quoting `answeredId` arrived: the server has handled that message.
    void answered(const std::string& answeredId);
    // The user asks to join `roomId` again: its states stop counting as stale, so a server that never
    // answers a leave cannot keep the user out of it. A join elsewhere (or a new room) keeps them
    // stale: a state of the room left that arrives meanwhile would show it for a moment.
    void joinAsked(const std::string& roomId)
    {
        if (m.leavingRoomId == roomId)
            forgetLeave();
    }
    // The user left while the controller's own join is in flight: its answer is not shown.
    void abandonJoinInFlight();
    // A "room_state" for `sighting`'s room `roomId` arrived.
    RoomArrival roomArrived(const std::string& roomId, const RoomSighting& sighting);
    // An error quoting `errorId`; none unless it answers the controller's own join.
    std::optional<JoinRefusal> joinAnswered(const std::optional<std::string>& errorId);
    // The server took this socket out of the room.
    void roomExited();
    // A new connection to the server with no room to rejoin (the held room is released by the
    // controller).
    void restart();

private:
    void forgetJoin();
    void forgetLeave();
    void enter(const RoomSighting& sighting);

    Fields m;
};

} // namespace fc
