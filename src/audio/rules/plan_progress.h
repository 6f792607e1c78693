#pragma once
// Where the floor stands in a plan, and what comes next.
//
// Queue items that a plan put into the queue carry their round, heat or social. From the room and
// the player's values these functions tell which dance of how many plays, how long the round or
// heat still runs, and what the room's playback mode plays next. They are pure and cheap: the
// now-playing displays evaluate them on every room or player change.

#include "protocol/room.h"
#include "util/time/clock.h"

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace fc::audio {

enum class PlanPlaceKind { round, social };

// Where a queue item stands in a plan. Names are trimmed; an empty name is none.
struct PlanPlace {
    PlanPlaceKind kind = PlanPlaceKind::round; // a round (also one inside a heat) or a social
    std::optional<QString> name{};             // the round's or the social's name
    std::optional<QString> heatName{};         // the heat a round belongs to
    std::optional<int> position{};             // 1-based among the round's songs in the queue
    std::optional<int> count{};                // the round's songs in the queue; set exactly with position

    friend bool operator==(const PlanPlace&, const PlanPlace&) = default;
};

enum class UpNextKind { none, items, randomPick };

struct UpNextPreview {
    protocol::PtrList<protocol::QueueItem> items{};
    UpNextKind kind = UpNextKind::none;
    std::optional<QString> poolLabel{}; // randomPick: the folder every other item comes from

    friend bool operator==(const UpNextPreview&, const UpNextPreview&) = default;
};

// The item's round (position and count only for a song the queue holds) or social; none for an
// item of no plan.
std::optional<PlanPlace> planPlaceOf(const protocol::QueueItem& item, const protocol::PtrList<protocol::QueueItem>& queue);

// How long the item plays, in ms: a break its length (none for a clap break, whose length depends
// on the clap); a song its length (`durationMs` when given, else its own), or up to the end of its
// fade-out when the fade ends before the song does. None without a length.
std::optional<std::int64_t> itemPlayMs(const protocol::QueueItem& item, const protocol::QueueDefaults& defaults,
                                       std::optional<std::int64_t> durationMs = std::nullopt);

// Time left until the end of the current item's heat (or round, outside a heat) at the given
// position and speed: the rest of the current item and every later item of the heat or round.
// None when the item belongs to neither, is not queued, or anything counted has no play time.
std::optional<Millis> planTimeLeft(const protocol::Room& room, const protocol::QueueItem& current,
                                   std::optional<std::int64_t> durationMs, Millis position, double speed);

// What the room's playback mode plays after the active item: up to `count` items in the linear
// modes (wrapping in "repeat_all", never showing the active item again), the active item in
// "repeat_one", a random pick in the shuffling modes.
UpNextPreview upNextPreview(const protocol::Room& room, int count = 2);

} // namespace fc::audio

template <>
struct std::hash<fc::audio::PlanPlace> {
    std::size_t operator()(const fc::audio::PlanPlace& place) const noexcept
    {
        std::size_t seed = static_cast<std::size_t>(place.kind);
        const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b9 + (seed << 6) + (seed >> 2); };
        mix(place.name ? qHash(*place.name) : 0);
        mix(place.heatName ? qHash(*place.heatName) : 1);
        mix(std::hash<int>{}(place.position.value_or(-1)));
        mix(std::hash<int>{}(place.count.value_or(-1)));
        return seed;
    }
};
