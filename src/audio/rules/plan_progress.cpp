/*
 * Derives plan and queue readouts from a room and one of its items, walking the queue afresh on
 * each call and keeping nothing in between. itemPlayMs is the base of the timing: planTimeLeft
 * calls it for the current item and, through scaledPlayMs, for the later ones. One counted item
 * without a play time therefore empties the whole sum instead of shortening it. planPlaceOf and
 * upNextPreview need no times and work only from ids, names and queue order.
 */
#include "audio/rules/plan_progress.h"

#include "audio/breaks/count_in.h"

#include <algorithm>
#include <cmath>

namespace fc::audio {

namespace {

using protocol::PlaybackMode;
using protocol::QueueItem;
using protocol::QueueItemKind;

// Text of nothing but spaces becomes none, just like missing text, so callers test one case only.
std::optional<QString> trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    QString value = QString::fromStdString(*text).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

// Nothing is trimmed here: ids are compared exactly, and a present but empty id counts as no id.
bool nonEmpty(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

bool isSong(const QueueItem& item)
{
    return item.kind() == QueueItemKind::track;
}

// A rate that cannot be divided by counts as normal speed.
double usableSpeed(std::optional<double> speed)
{
    return speed && std::isfinite(*speed) && *speed > 0 ? *speed : 1.0;
}

// The play time a later item adds: a song's at its own speed, a break's as it is.
std::optional<double> scaledPlayMs(const QueueItem& item, const protocol::QueueDefaults& defaults)
{
    // No duration is passed on, so a later song is measured by its own track's length, not by the
    // one the player reports for the current song.
    const std::optional<std::int64_t> playMs = itemPlayMs(item, defaults);
    if (!playMs)
        return std::nullopt;
    const auto ms = static_cast<double>(*playMs);
    // A song with 180000 ms of play time at speed 1.2 adds 150000 ms.
    return isSong(item) ? ms / usableSpeed(item.speedMultiplier()) : ms;
}

} // namespace

std::optional<PlanPlace> planPlaceOf(const QueueItem& item, const protocol::PtrList<QueueItem>& queue)
{
    // The round is tested before the social, so an item that carries both ids is placed in its
    // round.
    if (nonEmpty(item.roundInstanceId())) {
        int counted = 0;
        std::optional<int> metAt;
        for (const auto& entry : queue) {
            // Breaks of the round are passed over: in song, break, song the second song is 2 of 2.
            if (!isSong(*entry) || entry->roundInstanceId() != item.roundInstanceId())
                continue;
            ++counted;
            if (entry->id() == item.id())
                metAt = counted;
        }
        PlanPlace place{.kind = PlanPlaceKind::round, .name = trimmed(item.roundName()), .heatName = trimmed(item.heatName())};
        // metAt is empty when the queue lacks the item; position and count are then left out
        // together, though the names are still given.
        if (isSong(item) && metAt) {
            place.position = metAt;
            place.count = counted;
        }
        return place;
    }
    if (nonEmpty(item.socialInstanceId()))
        return PlanPlace{.kind = PlanPlaceKind::social, .name = trimmed(item.socialName())};
    return std::nullopt;
}

std::optional<std::int64_t> itemPlayMs(const QueueItem& item, const protocol::QueueDefaults& defaults,
                                       std::optional<std::int64_t> durationMs)
{
    if (!isSong(item)) {
        const auto& spacer = item.spacer();
        if (!spacer || spacer->mode() == protocol::SpacerMode::clap)
            return std::nullopt;
        return spacerLengthMs(spacer.get());
    }
    // A given duration wins even when it is 0 or negative: the result is then none, without
    // falling back to the track's length.
    std::optional<std::int64_t> length = durationMs;
    if (!length && item.track())
        length = item.track()->durationMs();
    if (!length || *length <= 0)
        return std::nullopt;
    const std::int64_t fadeStart = item.fadeStartAtMs().value_or(defaults.fadeStartAtMs());
    const std::int64_t fadeLength = item.fadeDurationMs().value_or(defaults.fadeDurationMs());
    // With a fade at 90000 ms over 5000 ms, a song of 180000 ms plays 95000 ms and one of 92000 ms
    // plays 92000 ms. A fade length of 0, or a start at or after the end, leaves the full length.
    if (fadeLength > 0 && fadeStart < *length) {
        // The song is faded out and ended there, unless it ends on its own first.
        return std::min(fadeStart + fadeLength, *length);
    }
    return length;
}

std::optional<Millis> planTimeLeft(const protocol::Room& room, const QueueItem& current,
                                   std::optional<std::int64_t> durationMs, Millis position, double speed)
{
    // The scope: the whole heat when the item is in one, else its round.
    const bool inHeat = nonEmpty(current.heatInstanceId());
    if (!inHeat && !nonEmpty(current.roundInstanceId()))
        return std::nullopt;
    // Items compare by the id of the chosen scope only, so inside a heat the later rounds of that
    // heat count as well.
    const auto sameScope = [&](const QueueItem& entry) {
        return inHeat ? entry.heatInstanceId() == current.heatInstanceId()
                      : entry.roundInstanceId() == current.roundInstanceId();
    };

    const auto& queue = room.queue();
    const auto found = std::find_if(queue.begin(), queue.end(), [&](const auto& entry) { return entry->id() == current.id(); });
    if (found == queue.end())
        return std::nullopt;
    const protocol::QueueDefaults& defaults = *room.queueDefaults();
    const std::optional<std::int64_t> playMs = itemPlayMs(current, defaults, durationMs);
    if (!playMs)
        return std::nullopt;

    // A position past the play time leaves 0 and a negative one leaves the whole item, so the
    // current item never takes time off the later ones.
    const std::int64_t rest = std::clamp<std::int64_t>(*playMs - position.count(), 0, *playMs);
    // The current song runs at the caller's speed, the later ones at their own multiplier. With
    // 60000 ms left at speed 1.25 it adds 48000 ms. A break's rest is not scaled.
    double total = isSong(current) ? static_cast<double>(rest) / usableSpeed(speed) : static_cast<double>(rest);
    // The scan goes on to the end of the queue, because items of the same scope need not be
    // adjacent; items of another scope in between add nothing.
    for (auto later = std::next(found); later != queue.end(); ++later) {
        if (!sameScope(**later))
            continue;
        const std::optional<double> laterMs = scaledPlayMs(**later, defaults);
        if (!laterMs)
            return std::nullopt;
        total += *laterMs;
    }
    // Rounding once at the end keeps the fractions of the single songs from adding up to an error.
    return Millis(std::llround(total));
}

UpNextPreview upNextPreview(const protocol::Room& room, int count)
{
    const auto& queue = room.queue();
    const auto& activeId = room.activeItemId();
    if (!activeId || queue.empty())
        return {};
    const auto found = std::find_if(queue.begin(), queue.end(), [&](const auto& entry) { return entry->id() == *activeId; });
    if (found == queue.end())
        return {};
    const auto active = static_cast<std::size_t>(std::distance(queue.begin(), found));
    // A zero or negative count becomes 0 before the comparison with unsigned sizes; the linear
    // modes then collect nothing and the result is the empty preview.
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;

    protocol::PtrList<QueueItem> items;
    switch (room.playbackMode()) {
    case PlaybackMode::play_one:
    case PlaybackMode::play_all:
    case PlaybackMode::play_all_repeat_last:
        for (std::size_t i = active + 1; i < queue.size() && items.size() < wanted; ++i)
            items.push_back(queue[i]);
        break;
    case PlaybackMode::repeat_one: items.push_back(*found); break;
    case PlaybackMode::repeat_all:
        // The bound on step stops the wrap just before the active item. With three items, index 2
        // active and two wanted, the indexes are 0 and 1; asking for five gives the same two.
        for (std::size_t step = 1; step <= wanted && step < queue.size(); ++step)
            items.push_back(queue[(active + step) % queue.size()]);
        break;
    case PlaybackMode::random:
    case PlaybackMode::repeat_random: {
        // The label only when every other item comes from one folder.
        std::optional<QString> label;
        bool shared = true;
        for (std::size_t i = 0; i < queue.size() && shared; ++i) {
            if (i == active)
                continue;
            const std::optional<QString> folder = trimmed(queue[i]->folderName());
            // One item without a folder, or a second folder, ends the search without a label: A, A
            // gives A, while A, B gives none. If the active item is alone, label was never set and
            // stays none.
            if (!folder || (label && *label != *folder))
                shared = false;
            else
                label = folder;
        }
        return UpNextPreview{.kind = UpNextKind::randomPick, .poolLabel = shared ? label : std::nullopt};
    }
    }
    // Kind items thus comes with at least one item; an active item at the end of a linear queue
    // gives kind none.
    if (items.empty())
        return {};
    return UpNextPreview{.items = std::move(items), .kind = UpNextKind::items};
}

} // namespace fc::audio
