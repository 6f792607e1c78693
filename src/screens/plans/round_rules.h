#pragma once
// The rules of a round that need no view: how long each dance plays and the whole round lasts, the
// plan list's one-line summary, and whether a dance can find a song at all in the library and the
// playlists as this client knows them. A round's start checks every dance with them before it asks
// the server; the dance rows, the song source text and the preset match flag dances by them.
//
// A folder dance counts the uploaded songs of its folder's whole subtree (countTracksInFolder with
// uploads only); streaming songs never count, because a round's dance plays uploads only. Before
// the library has arrived no dance is judged: the server decides.

#include "protocol/plan_templates.h"
#include "protocol/track.h"
#include "services/plans/plan_records.h"
#include "ui/plan/filler_pick.h"
#include "util/library/library_tree.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace fc::screens {

// A dance's play time when neither it nor its round names one.
inline constexpr std::int64_t kDefaultDancePlayMs = 90'000;

// How long a dance plays: its own length, else the round's play time, else 1:30.
std::int64_t roundSlotPlayMs(const protocol::RoundTemplate& round, const protocol::RoundSlot& slot);
// Every dance's play time plus its own break after it (the last dance's too); a dance whose break is
// 0 adds none, not the round's default break.
std::int64_t totalRoundMs(const protocol::RoundTemplate& round);
// The plan list's line: "No dances yet"; "<n> dances · m:ss each" when every dance plays as long
// (breaks left out); else "<n> dances · m:ss total" with the breaks.
QString roundPlanSummary(const protocol::RoundTemplate& round);
// The round editor's line, always with the total: "No dances yet", else "<n> dances · m:ss total"
// (breaks included).
QString roundEditorSummary(const protocol::RoundTemplate& round);

// Whether a source can give a song, for one dance: a song found by id (of any kind), a folder whose
// subtree (none: the whole library) holds an upload, a playlist (the first of that id) with an item.
// Without a library every source can.
bool roundSlotResolvable(const protocol::RoundSlotSource& source, const protocol::Library* library,
                         const protocol::PtrList<protocol::Playlist>& playlists);

// The same judgement for many dances against one library and one list of playlists (a start's
// check, a redraw of a round's rows): the folder counts are made once, at the first folder dance.
// Holds the library; `playlists` must outlive the check.
class RoundSlotCheck {
public:
    RoundSlotCheck(protocol::Ptr<protocol::Library> library, const protocol::PtrList<protocol::Playlist>& playlists);

    bool resolvable(const protocol::RoundSlotSource& source) const;

private:
    protocol::Ptr<protocol::Library> m_library;
    const protocol::PtrList<protocol::Playlist>& m_playlists;
    mutable std::optional<FolderSongCounter> m_uploads;
};

// The label of a new dance, from what was picked: a song's title, "Library" for the whole library,
// a folder's or playlist's name; "Dance" when it is not found or, for a song or folder, before the
// library has arrived.
QString roundDanceLabel(const protocol::RoundSlotSource& source, const protocol::Library* library,
                        const protocol::PtrList<protocol::Playlist>& playlists);

// A folder source without a folder: any song of the whole library.
bool roundSlotPlaysAnySong(const protocol::RoundSlot& slot);
// A folder source naming a folder the loaded library no longer holds (none without a library, and
// none for the whole library).
bool roundSlotFolderGone(const protocol::RoundSlotSource& source, const protocol::Library* library);
// Why a dance of this source's kind cannot play; a deleted folder says so rather than calling the
// folder empty.
QString roundSlotInvalidReason(const protocol::RoundSlotSource& source, const protocol::Library* library);

// The dances that cannot play, in the round's order.
std::vector<protocol::Ptr<protocol::RoundSlot>> unplayableSlots(const protocol::RoundTemplate& round, const RoundSlotCheck& check);
// The labels of the dances that play any song, in the round's order.
QStringList anySongLabels(const protocol::RoundTemplate& round);

// The not-ready dialog's lines for dances found locally: "• <label>: <reason>" (the reasons read
// against `library`).
QStringList roundNotReadyLines(const std::vector<protocol::Ptr<protocol::RoundSlot>>& unplayable, const protocol::Library* library);
// The lines for a refusal of the server: "• <warning>" each, or, without warnings, the one line
// that no dance has a playable song.
QStringList roundRefusalLines(const std::vector<RoundSlotWarning>& warnings);
// The any-song question's body: "Waltz, Tango have no dance folder, so they play a random song from
// your whole library."
QString roundAnySongBody(const QStringList& labels);

// The default-break fields one Save sends, for a round's own default break and a heat's override of
// a round's alike (both change records name them the same way). Off: every part of the break
// cleared. On: length, mode and count-in; the music and its volume only for a filler break, cleared
// otherwise. `sheet` holds breakMs, mode, beeps, volumePercent and filler.
template <class Changes>
void clearBreakChanges(Changes& changes)
{
    changes.clearDefaultBreak = true;
    changes.clearDefaultBreakFiller = true;
    changes.clearDefaultBreakFillerVolume = true;
    changes.defaultBreakMode = std::string();
    changes.defaultBreakBeeps = 0;
}

template <class Changes, class Sheet>
void setBreakChanges(Changes& changes, const Sheet& sheet)
{
    changes.defaultBreakMs = sheet.breakMs;
    changes.defaultBreakMode = breakModeName(sheet.mode);
    changes.defaultBreakBeeps = sheet.beeps;
    if (sheet.mode != protocol::SpacerMode::filler) {
        changes.clearDefaultBreakFiller = true;
        changes.clearDefaultBreakFillerVolume = true;
        return;
    }
    changes.defaultBreakFillerVolumePercent = sheet.volumePercent;
    if (const auto* track = std::get_if<ui::FillerTrack>(&sheet.filler))
        changes.defaultBreakFillerTrackId = track->id();
    else if (const auto* playlist = std::get_if<ui::FillerPlaylist>(&sheet.filler))
        changes.defaultBreakFillerPlaylistId = playlist->id();
    else if (const auto* folder = std::get_if<ui::FillerFolder>(&sheet.filler)) {
        changes.defaultBreakFillerFolderId = folder->folderId;
        changes.defaultBreakFillerSameSong = folder->sameSong;
    } else
        changes.clearDefaultBreakFiller = true;
}

} // namespace fc::screens
