/*
 * Opens stored break settings as editable drafts and turns the edits into sparse change messages.
 * Each open() clamps what it reads, keeps it in the m_initial fields and copies it to the working
 * fields. Setters touch only the working fields, and save() compares the two sets to fill in what
 * differs. save() does not move the initial values, so calling it twice gives the same change.
 * resolveStoredFiller() supplies the music for both drafts and for the room's phrase, and
 * putFiller() is its counterpart on the way out.
 */
#include "screens/queue/settings/break_settings_rules.h"

#include "l10n/app_localizations.h"
#include "protocol/room.h"
#include "util/queue_durations.h"

namespace fc::screens {

using protocol::SpacerMode;
using Text = l10n::AppLocalizations;

namespace {

bool names(const std::optional<std::string>& id) { return id && !id->empty(); }

// Clamps in 64 bits before narrowing, so a huge stored value becomes 100 instead of wrapping in
// the int.
int clampPercent(std::int64_t percent) { return int(std::clamp<std::int64_t>(percent, 0, 100)); }

// The ids of a pick, as one message carries them: only the chosen kind's id (a folder with its
// same-song flag), or the three clear flags for none.
void putFiller(ConnectionController::FillerChange& change, const ui::FillerPick& pick)
{
    if (const auto* track = std::get_if<ui::FillerTrack>(&pick)) {
        change.trackId = track->id();
    } else if (const auto* playlist = std::get_if<ui::FillerPlaylist>(&pick)) {
        change.playlistId = playlist->id();
    } else if (const auto* folder = std::get_if<ui::FillerFolder>(&pick)) {
        change.folderId = folder->folderId;
        change.sameSong = folder->sameSong;
    } else {
        // An empty pick does not tell which kind was stored, so all three are cleared.
        change.clearTrack = true;
        change.clearPlaylist = true;
        change.clearFolder = true;
    }
}

} // namespace

StoredFiller resolveStoredFiller(const FillerSources& sources, const std::optional<std::string>& folderId,
                                 const std::optional<std::string>& playlistId, const std::optional<std::string>& trackId,
                                 bool sameSong)
{
    StoredFiller stored{.pick = ui::resolveFillerFromIds(sources.library, sources.playlists, folderId, playlistId, trackId, sameSong)};
    // Needs the resolved pick first. A playlist id the library does not hold gives no pick and
    // sets the flag; ids that are all absent or empty give no pick and leave it false.
    stored.othersMusic = ui::isFillerNone(stored.pick) && (names(folderId) || names(playlistId) || names(trackId));
    return stored;
}

QString roomFillerPhrase(const protocol::QueueDefaults* defaults, const FillerSources& sources)
{
    if (!defaults)
        return Text::breakSheetSilence();
    const StoredFiller stored = resolveStoredFiller(sources, defaults->fillerFolderId(), defaults->fillerPlaylistId(),
                                                    defaults->fillerTrackId(), defaults->fillerSameSong().value_or(false));
    // A resolved pick without its track object gives an empty phrase, not silence.
    if (const auto* track = std::get_if<ui::FillerTrack>(&stored.pick))
        return track->track ? QString::fromStdString(track->track->title()) : QString();
    if (const auto* playlist = std::get_if<ui::FillerPlaylist>(&stored.pick))
        return Text::queueBreakFillerFrom(playlist->playlist ? QString::fromStdString(playlist->playlist->name()) : QString());
    if (const auto* folder = std::get_if<ui::FillerFolder>(&stored.pick))
        return Text::queueFillerRandomFrom(folder->name);
    // Only an empty pick gets here, and the flag tells unresolved ids from no ids at all.
    return stored.othersMusic ? Text::breakSheetOthersMusicPhrase() : Text::breakSheetSilence();
}

int roomFillerVolume(const protocol::QueueDefaults* defaults)
{
    // Missing defaults and a missing value both read as 100; a stored 130 also becomes 100, and -5
    // becomes 0.
    return clampPercent(defaults ? defaults->fillerVolumePercent().value_or(100) : 100);
}

QString breakLengthReadout(SpacerMode mode, std::int64_t durationMs)
{
    // Only a length of exactly 0 means no limit; a clap break with a length shows that length.
    if (mode == SpacerMode::clap && durationMs == 0)
        return Text::breakSheetUntilClap();
    return formatDurationSec(double(durationMs) / 1000.0);
}

// ---- BreakItemDraft ----

BreakItemDraft BreakItemDraft::open(const protocol::QueueItem& item, const protocol::QueueDefaults* defaults,
                                    const FillerSources& sources)
{
    BreakItemDraft draft;
    draft.m_itemId = item.id();
    const protocol::Ptr<protocol::QueueItemSpacer>& spacer = item.spacer();
    // The clamped value is also the baseline for save(): a stored 400000 opens as 300000 and is
    // not sent back unless the user changes it.
    draft.m_initialMs = std::clamp<std::int64_t>(spacer ? spacer->durationMs() : 0, 0, kBreakMaxMs);
    // Without a stored type, a break that names music, its own or the room's (an empty id counts), is
    // a filler break.
    if (spacer && spacer->mode()) {
        draft.m_initialMode = *spacer->mode();
    } else {
        const bool named = item.fillerTrackId() || item.fillerPlaylistId() || item.fillerFolderId()
            || (defaults && (defaults->fillerTrackId() || defaults->fillerPlaylistId() || defaults->fillerFolderId()));
        draft.m_initialMode = named ? SpacerMode::filler : SpacerMode::silent;
    }
    draft.m_initialBeeps = int(std::clamp<std::int64_t>(spacer ? spacer->countInBeeps().value_or(0) : 0, 0, kBeepsMax));
    // The flag and the number are kept apart: without a volume of its own, a break in a room at 60
    // shows 60 but has no override.
    draft.m_initialHasVolumeOverride = item.fillerVolumePercent().has_value();
    draft.m_initialFillerVolume = clampPercent(item.fillerVolumePercent().value_or(roomFillerVolume(defaults)));
    // Tests presence, not whether the ids resolve. For another member's music this is true while
    // the pick is empty and the others' flag is set.
    draft.m_initialHasItemFiller = item.fillerTrackId() || item.fillerPlaylistId() || item.fillerFolderId();
    const StoredFiller own = resolveStoredFiller(sources, item.fillerFolderId(), item.fillerPlaylistId(), item.fillerTrackId(),
                                                 item.fillerSameSong().value_or(false));
    draft.m_initialItemFiller = own.pick;
    draft.m_initialOthersMusic = own.othersMusic;

    // The working fields must start equal to the initial ones, or save() would report changes
    // nobody made.
    draft.m_durationMs = draft.m_initialMs;
    draft.m_mode = draft.m_initialMode;
    draft.m_beeps = draft.m_initialBeeps;
    draft.m_hasVolumeOverride = draft.m_initialHasVolumeOverride;
    draft.m_fillerVolume = draft.m_initialFillerVolume;
    draft.m_hasItemFiller = draft.m_initialHasItemFiller;
    draft.m_itemFiller = draft.m_initialItemFiller;
    draft.m_othersMusic = draft.m_initialOthersMusic;
    return draft;
}

void BreakItemDraft::fewerBeeps()
{
    if (canFewerBeeps())
        --m_beeps;
}

void BreakItemDraft::moreBeeps()
{
    if (canMoreBeeps())
        ++m_beeps;
}

void BreakItemDraft::setFillerVolume(int percent)
{
    // Any call makes the volume the break's own, even at the number the room already uses.
    m_fillerVolume = clampPercent(percent);
    m_hasVolumeOverride = true;
}

void BreakItemDraft::useRoomVolume(int roomVolume)
{
    // The room's number is kept for display only; save() sends a clear flag for it, not a value.
    m_hasVolumeOverride = false;
    m_fillerVolume = clampPercent(roomVolume);
}

void BreakItemDraft::pickFiller(const ui::FillerPick& pick)
{
    m_itemFiller = pick;
    // An empty pick means the break has no music of its own. Any pick, the empty one included,
    // replaces another member's music, so that flag goes too.
    m_hasItemFiller = !ui::isFillerNone(pick);
    m_othersMusic = false;
}

void BreakItemDraft::setFolder(const ui::FillerFolder& folder) { pickFiller(folder); }

void BreakItemDraft::useRoomFiller() { pickFiller(ui::FillerNone{}); }

ConnectionController::SpacerChange BreakItemDraft::save() const
{
    ConnectionController::SpacerChange change;
    // Values are compared, not edits: a length moved away and back again sends nothing.
    if (m_durationMs != m_initialMs)
        change.durationMs = m_durationMs;
    if (m_mode != m_initialMode)
        change.mode = m_mode;
    if (m_beeps != m_initialBeeps)
        change.countInBeeps = m_beeps;
    // A silent or clap break keeps its stored music and volume for when it plays music again.
    if (m_mode != SpacerMode::filler)
        return change;
    // Becoming an override counts as a change by itself: opened at the room's 60 and set to 60,
    // the break sends 60. An existing override of 40 left at 40 sends nothing, and the clear flag
    // goes out only if there was an override to clear.
    if (m_hasVolumeOverride && (!m_initialHasVolumeOverride || m_fillerVolume != m_initialFillerVolume))
        change.filler.volumePercent = m_fillerVolume;
    else if (!m_hasVolumeOverride && m_initialHasVolumeOverride)
        change.clearFillerVolume = true;
    // The music goes out only when the user changed it here: unchanged ids (another member's
    // included) stay as stored.
    const bool fillerChanged = m_hasItemFiller != m_initialHasItemFiller || m_othersMusic != m_initialOthersMusic
        || !(m_itemFiller == m_initialItemFiller);
    // The pick alone cannot show that another member's music was dropped, since it is empty before
    // and after; the two flags differ then, and the clear flags go out.
    if (fillerChanged)
        putFiller(change.filler, m_hasItemFiller ? m_itemFiller : ui::FillerPick(ui::FillerNone{}));
    return change;
}

// ---- BreakDefaultsDraft ----

BreakDefaultsDraft BreakDefaultsDraft::open(const protocol::QueueDefaults* defaults, const FillerSources& sources)
{
    BreakDefaultsDraft draft;
    // Without defaults the draft keeps length 0 and no music; the volume below still becomes 100.
    if (defaults) {
        draft.m_initialLengthMs = std::clamp<std::int64_t>(defaults->defaultSpacerMs(), 0, kBreakMaxMs);
        const StoredFiller room = resolveStoredFiller(sources, defaults->fillerFolderId(), defaults->fillerPlaylistId(),
                                                      defaults->fillerTrackId(), defaults->fillerSameSong().value_or(false));
        draft.m_initialFiller = room.pick;
        draft.m_initialOthersMusic = room.othersMusic;
    }
    draft.m_initialVolume = roomFillerVolume(defaults);
    draft.m_lengthMs = draft.m_initialLengthMs;
    draft.m_filler = draft.m_initialFiller;
    draft.m_othersMusic = draft.m_initialOthersMusic;
    draft.m_fillerVolume = draft.m_initialVolume;
    return draft;
}

void BreakDefaultsDraft::setFillerVolume(int percent) { m_fillerVolume = clampPercent(percent); }

void BreakDefaultsDraft::pickFiller(const ui::FillerPick& pick)
{
    // There is no separate flag for own music here, unlike in BreakItemDraft: an empty pick is the
    // room having none.
    m_filler = pick;
    m_othersMusic = false;
}

ConnectionController::DefaultsChange BreakDefaultsDraft::save() const
{
    ConnectionController::DefaultsChange change;
    if (m_lengthMs != m_initialLengthMs)
        change.defaultSpacerMs = m_lengthMs;
    if (m_fillerVolume != m_initialVolume)
        change.filler.volumePercent = m_fillerVolume;
    // Clearing another member's music leaves the pick empty on both sides, so the flag has to be
    // compared as well.
    if (m_othersMusic != m_initialOthersMusic || !(m_filler == m_initialFiller))
        putFiller(change.filler, m_filler);
    return change;
}

} // namespace fc::screens
