#pragma once
// The competition rounds a round can be made from, and the choices of the sheet that matches each
// of a preset's dances to a folder of the own library, without widgets.
//
// The sheet proposes, once when it opens, a folder for every dance by dance-name matching over the
// library's folders (counting only uploaded songs of each folder's whole subtree, what a round can
// play); a dance whose best folder has no uploads, or that no folder names, plays any song until
// the user picks a folder or a playlist for it. The labels are read from the library and playlists
// as they are when drawn; the proposals stay as they were made.

#include "protocol/plan_templates.h"
#include "protocol/track.h"
#include "ui/pickers/library_source_picker.h"
#include "util/dance/dance_names.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace fc::screens {

struct RoundPresetDance {
    QString name;
    std::optional<double> targetBpm; // beats per minute; none plays songs at their own tempo
};

struct RoundPreset {
    QString name;
    std::vector<RoundPresetDance> dances;
};

// The four competition rounds, in the order they are offered.
const std::vector<RoundPreset>& roundPresets();

// Every folder of the library in its order, each with the uploaded songs of its subtree; none
// without a library.
QList<DanceFolder> presetDanceFolders(const protocol::Ptr<protocol::Library>& library);

// The sheet's choices: one source per preset dance, and whether the user picked it in the sheet.
struct PresetMatchChoices {
    QList<DanceFolderMatch> matches;
    std::vector<protocol::Ptr<protocol::RoundSlotSource>> sources;
    std::vector<bool> edited;

    // Matches the preset's dances (the preset's name hints at the style): an exact or close match
    // proposes its folder, anything else any song.
    static PresetMatchChoices open(const RoundPreset& preset, const protocol::Ptr<protocol::Library>& library);
    // The user picked `source` for dance `index`: its note is gone for good.
    void choose(std::size_t index, protocol::Ptr<protocol::RoundSlotSource> source);
    // The dances that play any song (a folder source without a folder).
    int anySongCount() const;
    // The note under dance `index` while the user has not picked for it: an empty folder's, or the
    // close match's warning.
    std::optional<QString> note(std::size_t index) const;
};

// The text shown for a source: a folder's path ("Latin / Cha Cha"; empty when the folder is gone),
// a playlist's name; none for any song, a song, a folder before the library has arrived or a
// playlist that is gone.
std::optional<QString> presetSourceLabel(const protocol::RoundSlotSource& source, const protocol::Library* library,
                                         const protocol::PtrList<protocol::Playlist>& playlists);

// What a pick of the preset's picker makes a dance play: a playlist, or a folder (none: the whole
// library). A song, the none row or a dismissed picker give none (nothing changes).
protocol::Ptr<protocol::RoundSlotSource> presetSourceFromPick(const std::optional<ui::LibrarySourcePick>& pick);

} // namespace fc::screens
