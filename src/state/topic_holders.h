#pragma once
// One holder per server topic. The session dispatcher feeds them; screens and the playback engine
// watch them and never read messages themselves.
//
// Lists are held as one shared list, compared by identity: every message reaches the watchers,
// while clearing an already-empty holder (the one shared empty list again) tells nobody.

#include "protocol/plan_templates.h"
#include "protocol/playback_relay.h"
#include "protocol/server_messages.h"
#include "protocol/track.h"
#include "state/value_holder.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace fc {

template <class T>
using SharedList = std::shared_ptr<const protocol::PtrList<T>>;

template <class T>
class ListNotifier : public ValueHolder<SharedList<T>> {
public:
    explicit ListNotifier(QObject* parent = nullptr)
        : ValueHolder<SharedList<T>>(emptyList(), parent)
    {
    }

    const protocol::PtrList<T>& list() const { return *this->value(); }
    void set(protocol::PtrList<T> list) { this->replace(std::make_shared<const protocol::PtrList<T>>(std::move(list))); }
    void clear() { this->replace(emptyList()); }

    // The one empty list of this kind: the first value and the cleared value.
    static const SharedList<T>& emptyList()
    {
        static const SharedList<T> empty = std::make_shared<const protocol::PtrList<T>>();
        return empty;
    }
};

// A record that may be absent (none at first and after clear()).
template <class T>
class RecordNotifier : public ValueHolder<protocol::Ptr<T>> {
public:
    explicit RecordNotifier(QObject* parent = nullptr)
        : ValueHolder<protocol::Ptr<T>>(nullptr, parent)
    {
    }

    void set(protocol::Ptr<T> record) { this->replace(std::move(record)); }
    void clear() { this->replace(nullptr); }
};

using PlaylistsNotifier = ListNotifier<protocol::Playlist>;
using LinkedAccountsNotifier = ListNotifier<protocol::LinkedAccount>;
using RoomListNotifier = ListNotifier<protocol::RoomSummary>;
using YouTubeBridgeStateNotifier = RecordNotifier<protocol::YouTubeBridgeState>;
using AppleMusicBridgeStateNotifier = RecordNotifier<protocol::AppleMusicBridgeState>;

// The signed-in user's own library, or none before the first "library_state". A replaced library
// is freed on a worker when nothing else holds it: freeing a large one would cost the UI a frame.
class LibraryNotifier final : public RecordNotifier<protocol::Library> {
public:
    using RecordNotifier::RecordNotifier;

    void set(protocol::Ptr<protocol::Library> library);
    void clear() { set(nullptr); }

    // Merges a "library_delta": upserts keep their place or append, deletes drop entries. Ignored
    // before the first library and for another user's library.
    void applyDelta(const protocol::LibraryDelta& delta);
    // Local optimistic edits; the server's next state replaces them. A new library is published
    // even when no entry matched.
    void patchTrack(const std::string& trackId, const std::function<protocol::Ptr<protocol::Track>(const protocol::Track&)>& edit);
    void patchFolder(const std::string& folderId, const std::function<protocol::Ptr<protocol::Folder>(const protocol::Folder&)>& edit);
};

// Whether rounds, heats or socials have arrived since the last reset.
class PlanTemplatesLoadedNotifier final : public ValueHolder<bool> {
public:
    explicit PlanTemplatesLoadedNotifier(QObject* parent = nullptr);
    void markLoaded() { replace(true); }
    void reset() { replace(false); }
};

// Saved plan templates of one kind; every arrival marks the templates loaded.
template <class T>
class PlanTemplateNotifier : public ListNotifier<T> {
public:
    explicit PlanTemplateNotifier(PlanTemplatesLoadedNotifier& loaded, QObject* parent = nullptr)
        : ListNotifier<T>(parent)
        , m_loaded(loaded)
    {
    }

    void apply(protocol::PtrList<T> list)
    {
        this->set(std::move(list));
        m_loaded.markLoaded();
    }

protected:
    PlanTemplatesLoadedNotifier& m_loaded;
};

using HeatsNotifier = PlanTemplateNotifier<protocol::HeatTemplate>;
using SocialsNotifier = PlanTemplateNotifier<protocol::SocialTemplate>;

class RoundsNotifier final : public PlanTemplateNotifier<protocol::RoundTemplate> {
public:
    using PlanTemplateNotifier::PlanTemplateNotifier;

    // Clearing the rounds also resets the loaded flag (the only way back to false).
    void clear();
    protocol::Ptr<protocol::RoundTemplate> byId(const std::string& id) const;
};

// The master's playback as relayed to this member, for the playback engine.
class RoomPlaybackSnapshot {
public:
    struct Fields {
        bool playing = false;
        std::chrono::milliseconds position{0};
        std::optional<std::chrono::milliseconds> duration = std::nullopt;
        std::optional<std::string> itemId = std::nullopt;
        std::optional<std::string> error = std::nullopt;
        std::optional<bool> stalled = std::nullopt;
        std::optional<std::string> degraded = std::nullopt;
        std::optional<bool> loading = std::nullopt;
    };

    explicit RoomPlaybackSnapshot(Fields fields)
        : m_fields(std::move(fields))
    {
    }
    const Fields& fields() const { return m_fields; }
    bool playing() const { return m_fields.playing; }
    std::chrono::milliseconds position() const { return m_fields.position; }
    const std::optional<std::chrono::milliseconds>& duration() const { return m_fields.duration; }
    const std::optional<std::string>& itemId() const { return m_fields.itemId; }
    const std::optional<std::string>& error() const { return m_fields.error; }
    const std::optional<bool>& stalled() const { return m_fields.stalled; }
    const std::optional<std::string>& degraded() const { return m_fields.degraded; }
    const std::optional<bool>& loading() const { return m_fields.loading; }

    // True when the snapshot names no item or exactly this one (else it is about another entry).
    bool describes(const std::string& itemId) const { return !m_fields.itemId || *m_fields.itemId == itemId; }

private:
    Fields m_fields;
};

class RoomPlaybackNotifier final : public RecordNotifier<RoomPlaybackSnapshot> {
public:
    using RecordNotifier::RecordNotifier;
    void apply(const protocol::RoomPlaybackState& state);
};

// A transport request relayed to the master; an event, not a state.
class PlaybackCommandEvent {
public:
    struct Fields {
        std::string kind{}; // wire name: "play", "pause", "seek" or "next"
        std::optional<std::int64_t> positionMs = std::nullopt;
    };

    explicit PlaybackCommandEvent(Fields fields)
        : m_fields(std::move(fields))
    {
    }
    const Fields& fields() const { return m_fields; }
    const std::string& kind() const { return m_fields.kind; }
    const std::optional<std::int64_t>& positionMs() const { return m_fields.positionMs; }

private:
    Fields m_fields;
};

// Every delivery notifies, two identical commands in a row included. Never emptied: it keeps the
// last command, and the playback engine acts on notifications only.
class PlaybackCommandNotifier final : public ValueHolder<protocol::Ptr<PlaybackCommandEvent>, NeverEqual> {
public:
    explicit PlaybackCommandNotifier(QObject* parent = nullptr);
    void deliver(const protocol::PlaybackCommand& command);
};

} // namespace fc
