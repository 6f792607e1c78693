#pragma once
// Where a round's dance gets its songs, in words and in the picker, and the round's two header
// pills.
//
// A dance draws from one song, a folder of the own library (none: the whole library) or a playlist.
// The picker opens on the current source where it can still be found; the chip of the dance
// settings sheet describes the source as the library and the playlists stand when it is drawn,
// counting only uploaded songs of a folder's whole subtree (what a round can play). The pills show
// the round's play time and its default break and open their sheets; they are built from the round
// alone.

#include "protocol/plan_templates.h"
#include "protocol/track.h"
#include "ui/pickers/library_source_picker.h"
#include "ui/theme/brand.h"
#include "ui/components/icons.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QString>

#include <functional>
#include <optional>

namespace fc::ui {
class AppEditableChip;
}

namespace fc::screens {

// Glyphs of the round's dance screens.
namespace roundIcons {
inline constexpr char16_t kMusicNote = ui::icons::kMusicNote;
inline constexpr char16_t kFolderOpen = ui::icons::kFolderOpen;
inline constexpr char16_t kWarning = ui::icons::kWarning;
inline constexpr char16_t kPlaylist = ui::icons::kQueueMusic;
inline constexpr char16_t kTimer = ui::icons::kTimer;
inline constexpr char16_t kGradient = ui::icons::kGradient;
inline constexpr char16_t kPause = ui::icons::kPause;
inline constexpr char16_t kSpeed = ui::icons::kSpeed;
inline constexpr char16_t kReset = ui::icons::kSettingsBackupRestore;
inline constexpr char16_t kTune = ui::icons::kTune;
inline constexpr char16_t kMoreVert = ui::icons::kMoreVert;
inline constexpr char16_t kChevron = ui::icons::kChevronRight;
inline constexpr char16_t kRaisedHand = ui::icons::kPanTool;
inline constexpr char16_t kVolume = ui::icons::kVolumeUp;
inline constexpr char16_t kEdit = ui::icons::kEdit;
inline constexpr char16_t kDelete = ui::icons::kDelete;
inline constexpr char16_t kPlay = ui::icons::kPlayArrow;
inline constexpr char16_t kAdd = ui::icons::kAdd;
inline constexpr char16_t kList = ui::icons::kList;
inline constexpr char16_t kSparkle = ui::icons::kAutoAwesome;
inline constexpr char16_t kShuffle = ui::icons::kShuffle;
inline constexpr char16_t kFolder = ui::icons::kFolder;
} // namespace roundIcons

// ---- the song source ----

// The picker's opening choice for a source: the song (none once it left the library or before the
// library arrived), the folder by id alone, the playlist (none once it is gone).
std::optional<ui::LibrarySourcePick> roundSourceToPick(const protocol::Library* library,
                                                       const protocol::PtrList<protocol::Playlist>& playlists,
                                                       const protocol::RoundSlotSource* source);
// What a pick becomes; none for a dismissed picker or the none row.
protocol::Ptr<protocol::RoundSlotSource> roundSourceFromPick(const ui::LibrarySourcePick& pick);

// Opens the library source picker for a dance and completes with the chosen source, or none when
// dismissed (the caller then changes nothing).
QCoro::Task<protocol::Ptr<protocol::RoundSlotSource>> showSourcePicker(QWidget* view, ui::LibrarySourcePickerInputs inputs,
                                                                       protocol::Ptr<protocol::RoundSlotSource> initial);

struct RoundSourceDescription {
    char16_t icon = 0;
    QString title{};
    std::optional<QString> subtitle{};
    std::optional<ui::TrackSourceVisual> visual{}; // a streaming song's service
    char16_t visualGlyph = 0;                     // its mark in the icon font, with `visual`
};
RoundSourceDescription describeSource(const protocol::Library* library, const protocol::PtrList<protocol::Playlist>& playlists,
                                      const protocol::RoundSlotSource& source);

// The tappable box of the dance settings sheet that shows a source; a tap runs its action. Named
// for a screen reader by its title and subtitle.
class SourceChip final : public QAbstractButton {
    Q_OBJECT
public:
    SourceChip(RoundSourceDescription description, std::function<void()> onTap, QWidget* parent = nullptr);
    void setDescription(RoundSourceDescription description);
    const RoundSourceDescription& description() const { return m_description; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RoundSourceDescription m_description;
};

// ---- the round's pills ----

struct RoundPillLook {
    QString label{};
    char16_t icon = 0;
    bool selected = false;
};
// "Play for m:ss" of the round's play time (1:30 without one), selected while the round has a play
// time or a fade of its own.
RoundPillLook roundFadePillLook(const protocol::RoundTemplate& round);
// "Clap breaks" in clap mode, "Break m:ss" with a default break, else "No breaks" (not selected).
RoundPillLook roundDefaultBreakPillLook(const protocol::RoundTemplate& round);

ui::AppEditableChip* makeRoundPill(const RoundPillLook& look, std::function<void()> onTap, QWidget* parent);

} // namespace fc::screens
