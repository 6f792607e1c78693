/*
 * Works out what the settings sheets show and when a local value gives way to the room's; it
 * touches no widget and sends nothing. The fade, speed and round models each keep a local value
 * beside the last room value they accepted: drags change the local one, a follow call takes over
 * the room's when it changed, and a revert restores it. The free functions are stateless: they
 * turn queue entries and milliseconds into readouts, or pick and summarise entries of the queue.
 */
#include "screens/queue/settings/queue_settings_rules.h"

#include "l10n/app_localizations.h"
#include "util/library/track_ext.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;
using protocol::QueueItemKind;

// ---- Song length ----

FadeOverrideSource FadeOverrideSource::of(const QueueItem& item, const protocol::QueueDefaults& defaults)
{
    // The song's values stay optional, so a song without its own length stays distinct from one
    // whose own length equals the room's.
    return {.itemStart = item.fadeStartAtMs(),
            .itemDuration = item.fadeDurationMs(),
            .roomStart = defaults.fadeStartAtMs(),
            .roomDuration = defaults.fadeDurationMs()};
}

FadeOverrideModel::FadeOverrideModel(FadeOverrideSource source)
    : m_source(source)
{
    // The reverts also serve as initialisation: they read m_source, which is already set here.
    revertStart();
    revertDuration();
}

void FadeOverrideModel::follow(const FadeOverrideSource& next)
{
    // The new source is stored before the reverts, because they read m_source. Start and duration
    // are compared apart: if only roomDuration goes from 5000 to 3000, a start being dragged
    // stays. A changed roomStart resets the start even when the song has its own.
    const FadeOverrideSource previous = std::exchange(m_source, next);
    if (next.itemStart != previous.itemStart || next.roomStart != previous.roomStart)
        revertStart();
    if (next.itemDuration != previous.itemDuration || next.roomDuration != previous.roomDuration)
        revertDuration();
}

// Leaves m_source alone, so revertStart can still bring back the room's side.
void FadeOverrideModel::dragStart(double seconds)
{
    m_start = secondsToMs(seconds);
    m_startOverridden = true;
}

void FadeOverrideModel::dragDuration(double seconds)
{
    m_duration = secondsToMs(seconds);
    m_durationOverridden = true;
}

// Goes to the room's value even while m_source still holds the song's own start; a later room with
// unchanged start values leaves this in place.
void FadeOverrideModel::resetStart()
{
    m_startOverridden = false;
    m_start = m_source.roomStart;
}

void FadeOverrideModel::resetDuration()
{
    m_durationOverridden = false;
    m_duration = m_source.roomDuration;
}

void FadeOverrideModel::revertStart()
{
    m_start = m_source.resolvedStart();
    m_startOverridden = m_source.itemStart.has_value();
}

void FadeOverrideModel::revertDuration()
{
    m_duration = m_source.resolvedDuration();
    m_durationOverridden = m_source.itemDuration.has_value();
}

std::int64_t secondsToMs(double seconds) { return std::llround(seconds * 1000.0); }

QString fadeSecondsText(double seconds) { return AppLocalizations::queueSecondsValue(QString::number(seconds, 'f', 1)); }

QString playForText(std::int64_t startMs, std::int64_t fadeMs, std::optional<std::int64_t> songMs)
{
    // A song length of 0 or less counts as not known.
    const bool known = songMs && *songMs > 0;
    // As the player fades (computeFadeEnvelope): nothing without a fade, or from a start past the end.
    const bool inFull = fadeMs <= 0 || (known && startMs >= *songMs);
    // With a start of 90000, a fade of 5000 and a song of 80000, the song ends before the fade
    // begins, so the readout is the 80000 length. With a song of 200000 it is the start, 90000.
    if (!inFull)
        return formatDuration(startMs);
    return known ? formatDuration(*songMs) : AppLocalizations::playbackFullSongs();
}

QString fadeOutLabel(std::int64_t durationMs)
{
    return durationMs <= 0 ? AppLocalizations::queueFadeOutOff() : AppLocalizations::queueFadeOutOver();
}

QString songLengthNote(bool custom, std::int64_t roomStartMs, std::int64_t roomDurationMs)
{
    if (!custom)
        return AppLocalizations::queueSongLengthDefault();
    // The numbers are the room's, not the song's: 90000 and 5000 give a 90 s length and "5.0".
    return AppLocalizations::queueSongOwnLength(formatDurationSec(double(roomStartMs) / 1000.0),
                                                QString::number(double(roomDurationMs) / 1000.0, 'f', 1));
}

// ---- Speed ----

SpeedOverrideModel::SpeedOverrideModel(std::optional<double> multiplier)
    : m_multiplier(multiplier)
    , m_local(multiplier.value_or(1.0))
{
}

void SpeedOverrideModel::follow(std::optional<double> multiplier)
{
    // None and 1.0 compare as different, so a multiplier set to 1.0 makes custom() true although
    // the local value stays 1.0.
    if (multiplier == m_multiplier)
        return;
    m_multiplier = multiplier;
    revert();
}

QString speedNote(bool custom) { return custom ? AppLocalizations::queueSpeedOwn() : AppLocalizations::queueSpeedNatural(); }

std::optional<double> targetTempoOf(const QueueItem& item)
{
    if (!item.track())
        return std::nullopt;
    const std::optional<double> tempo = TrackCommon::sourceBpm(*item.track());
    // Written as !(x > 0) so that NaN is refused along with zero and negatives; isfinite then
    // refuses infinity.
    if (!tempo || !(*tempo > 0) || !std::isfinite(*tempo))
        return std::nullopt;
    return tempo;
}

// A tempo of 128 at speed 0.97 is 124.16 and shows as 124.
int targetTempoBpm(double tempo, double speed) { return int(std::lround(tempo * speed)); }

// ---- The sheet ----

protocol::Ptr<QueueItem> songEntryOf(const protocol::Room* room, const std::string& itemId)
{
    if (!room)
        return nullptr;
    const auto& queue = room->queue();
    const auto it = std::find_if(queue.begin(), queue.end(), [&](const auto& item) { return item->id() == itemId; });
    if (it == queue.end() || (*it)->kind() != QueueItemKind::track || !(*it)->track())
        return nullptr;
    return *it;
}

QString randomPickText(const protocol::QueueRandomSource& source)
{
    if (!source.label())
        return AppLocalizations::queueRandomPick();
    return AppLocalizations::queueRandomPickFrom(QString::fromStdString(*source.label()));
}

std::optional<QString> sourceCaveatOf(const protocol::Track& track)
{
    // Any track type other than these two gets the matched caveat, so a new type lands there
    // unless it is given its own branch.
    if (dynamic_cast<const protocol::UploadTrack*>(&track))
        return std::nullopt;
    if (dynamic_cast<const protocol::YouTubeTrack*>(&track))
        return AppLocalizations::queueCaveatYouTube();
    return AppLocalizations::queueCaveatMatched();
}

// ---- Round ----

std::optional<RoundSettingsSummary> roundSettingsOf(const QueueList& queue, const std::string& roundInstanceId)
{
    const auto first = std::find_if(queue.begin(), queue.end(), [&](const auto& item) {
        return item->roundInstanceId() && !item->roundInstanceId()->empty() && *item->roundInstanceId() == roundInstanceId;
    });
    if (roundInstanceId.empty() || first == queue.end())
        return std::nullopt;
    // The group is summarised from the index of the round's first entry.
    const RoundGroupSummary group = summarizeRoundGroup(queue, int(first - queue.begin()), roundInstanceId);
    RoundSettingsSummary summary{.name = group.name, .songs = group.songs, .totalMs = group.total};

    bool anySong = false, anyBreak = false;
    std::optional<std::int64_t> firstSongOwn;
    std::int64_t firstBreak = 0;
    for (auto it = first; it != queue.end(); ++it) {
        const QueueItem& item = **it;
        // The round's entries need not be adjacent: the scan runs to the end of the queue and
        // skips the others. An entry without an id differs too.
        if (item.roundInstanceId() != roundInstanceId)
            continue;
        if (item.kind() == QueueItemKind::track) {
            if (!anySong) {
                anySong = true;
                firstSongOwn = item.fadeStartAtMs();
            } else if (item.fadeStartAtMs() != firstSongOwn) {
                // Compared as optionals: a first song with 60000 and a second without its own
                // length count as varying.
                summary.musicVaries = true;
            }
        } else if (item.kind() == QueueItemKind::spacer && item.spacer()) {
            // Breaks are compared with the first one, as songs are: 30000, 30000, 60000 gives
            // breakMs 30000 and breakVaries true.
            if (!anyBreak) {
                anyBreak = true;
                firstBreak = item.spacer()->durationMs();
            } else if (item.spacer()->durationMs() != firstBreak) {
                summary.breakVaries = true;
            }
        }
    }
    // Without songs or breaks the matching length stays none rather than 0.
    if (anySong)
        summary.musicMs = firstSongOwn.value_or(kRoundDefaultMusicMs);
    if (anyBreak)
        summary.breakMs = firstBreak;
    return summary;
}

QString roundSettingsSubtitle(const RoundSettingsSummary& summary)
{
    return AppLocalizations::roundSettingsSummary(summary.songs, formatDurationSec(double(summary.totalMs) / 1000.0));
}

void RoundLengthSlider::follow(std::optional<std::int64_t> roomValue)
{
    // m_lastSeen starts as none, so the first value from the room is taken. A value arriving
    // during a drag is not recorded as seen, so it can still be taken by a follow after the drag.
    if (!roomValue || roomValue == m_lastSeen || m_dragging)
        return;
    m_lastSeen = roomValue;
    m_local = *roomValue;
}

void RoundLengthSlider::drag(double seconds)
{
    m_dragging = true;
    m_local = secondsToMs(seconds);
}

std::int64_t RoundLengthSlider::release(double seconds)
{
    m_dragging = false;
    m_local = secondsToMs(seconds);
    // Released at 120, the slider has 120000 as last seen: a room answering 120000 changes
    // nothing, one holding 90000 moves it.
    m_lastSeen = m_local;
    return m_local;
}

void RoundLengthSlider::revert(std::optional<std::int64_t> roomValue)
{
    // The drag ends even when there is no room value; the slider then stays where it is. Unlike
    // follow, no comparison with m_lastSeen is made, since release has already overwritten it.
    m_dragging = false;
    if (!roomValue)
        return;
    m_lastSeen = roomValue;
    m_local = *roomValue;
}

} // namespace fc::screens
