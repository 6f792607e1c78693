#pragma once
// The library dialogs' rules without widgets: the tempo text and the typed tempo, tap tempo, the
// target tempo's start and steps, the destination tree's rows with a subtree left out, the share
// level a folder's grant presets, the erase confirmation, the dance sort's groups, and the folder
// art sheet as a value that its controls replace and Save turns into calls.

#include "protocol/track.h"
#include "services/account/sharing_api.h"
#include "ui/art/folder_art.h"
#include "util/dance/dance_sort.h"
#include "util/library/folder_tree.h"
#include "util/library/tempo.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace fc::screens {

// ---- tempos ----

// The range a typed or tapped tempo may take, and the range of a target tempo; both ends included.
inline constexpr double kMinBpm = 30;
inline constexpr double kMaxBpm = 300;
inline constexpr double kMinTargetBpm = 60;
inline constexpr double kMaxTargetBpm = 220;

// Rounded to one decimal (halves away from zero); a whole number without decimals ("128"), else
// exactly one ("128.5").
QString formatBpm(double bpm);
// The text trimmed, read as a number from kMinBpm to kMaxBpm; anything else (empty, not a number,
// out of range, "nan", "inf") is none.
std::optional<double> parsedBpm(const QString& text);

// Tap tempo over instants in microseconds: a tap more than kResetAfterUs after the previous one
// starts a new series (exactly that long still continues it); the last kKeptTaps taps count.
class TapTempo {
public:
    static constexpr std::int64_t kResetAfterUs = 2'000'000;
    static constexpr int kKeptTaps = 9;

    // Records a tap; from the second tap of a series on, the tempo of the kept taps: (taps − 1)
    // intervals over the span between the first and the last, in whole milliseconds, clamped to
    // kMinBpm..kMaxBpm (a span of 0 gives kMaxBpm).
    std::optional<double> tap(std::int64_t instantUs);
    int count() const { return int(m_taps.size()); }

private:
    std::vector<std::int64_t> m_taps;
};

double clampTargetBpm(double bpm);
// Where the target dialogs start: the folder's target, else 120; the song's target, else its
// manual, else its detected tempo, else 120; always within the target range.
double folderTargetStart(const protocol::Folder& folder);
double trackTargetStart(const protocol::Track& song);
// The value moved by `step` (±1) and kept within the target range.
double nudgedTarget(double value, int step);

// ---- destination folders ----

// The candidates without `excluded` and every folder below it (a parent id pointing into the left
// out set takes a folder out too, whatever the order of the list); all of them for none.
protocol::PtrList<protocol::Folder> withoutSubtree(const protocol::PtrList<protocol::Folder>& candidates,
                                                   const std::optional<std::string>& excluded);

// One row of the destination tree: the top level first ("Library (top level)", no folder id, depth
// 0), then each folder shown, one level deeper per parent.
struct TreePickerRow {
    int depth = 0;
    std::optional<std::string> folderId = std::nullopt;
    QString label = {};
    bool hasChildren = false;
    bool expanded = false;

    friend bool operator==(const TreePickerRow&, const TreePickerRow&) = default;
};
// The rows shown with those folders expanded: folders whose parent is not a candidate sit at the
// top level; siblings by sort order.
std::vector<TreePickerRow> treePickerRows(const FolderTree& tree, const std::unordered_set<std::string>& expanded);

// ---- sharing ----

enum class FolderShareLevel { off, read, write };
// The level the folder's first grant gives: none is off, a writing grant write, else read.
FolderShareLevel shareLevelPreset(const ProfileShareSettings& profile, const std::string& folderId);
// What the share call sends for a level: write true, read false, off none (the grant goes).
std::optional<bool> shareWriteFlag(FolderShareLevel level);

// ---- erasing ----

// Whether the typed text, trimmed, is "ERASE" (case counts).
bool eraseConfirmed(const QString& text);

// ---- dance sort ----

struct DanceSortGroup {
    QString folderId;
    protocol::PtrList<protocol::Track> songs;
};
// The chosen suggestions by target folder: groups in the order of their first suggestion, songs in
// suggestion order.
std::vector<DanceSortGroup> danceSortGroups(const QList<DanceSortSuggestion>& chosen);

// ---- folder art ----

// The hues of the colour swatches, in their order; a swatch is HSL with kSwatchSaturation and
// kSwatchLightness.
inline constexpr int kArtSwatchHues[] = {352, 6, 24, 46, 92, 152, 176, 196, 218, 258, 298, 326};
// The names of those colours (keys of AppLocalizations::colorName), in their order.
inline constexpr const char* kArtSwatchNames[] = {"rose", "red", "orange", "amber", "lime", "green", "teal", "sky", "blue", "indigo", "purple", "pink"};
static_assert(std::size(kArtSwatchNames) == std::size(kArtSwatchHues));
inline constexpr double kSwatchSaturation = 0.6;
inline constexpr double kSwatchLightness = 0.42;
inline constexpr int kArtTextMax = 24;
inline constexpr int kArtAiTextMax = 40;
// The swatch colour of a wheel hue (taken modulo 360), as ARGB.
quint32 artSwatchColor(double hue);

struct PickedPicture {
    QByteArray bytes;
    QString fileName;
};

// The art sheet's choices. The picked picture, the removal and the AI request exclude each other:
// each of them clears the other two.
struct FolderArtDraft {
    QString text;
    QString aiText;
    std::optional<std::int64_t> hue;
    std::optional<PickedPicture> picked;
    bool removed = false;
    bool ai = false;
    bool saving = false;

    // The folder's text and hue; the AI text is its name cut to kArtAiTextMax user-perceived characters.
    static FolderArtDraft start(const protocol::Folder& folder);
    FolderArtDraft withPicked(PickedPicture picture) const;
    FolderArtDraft withAi() const;
    FolderArtDraft withRemoved() const;
    FolderArtDraft withHue(std::optional<std::int64_t> chosen) const;
    // Text and hue cleared, then the picture removed.
    FolderArtDraft resetToAutomatic() const;
};

// The folder's picture address unless it is to be removed or replaced by an AI picture.
std::optional<QString> artImageUrl(const FolderArtDraft& draft, const protocol::Folder& folder);
// The folder's AI drawing state unless a choice about the picture was made.
std::optional<protocol::FolderArtAi> artAiState(const FolderArtDraft& draft, const protocol::Folder& folder);
// Whether anything overrides the automatic art (the reset action shows only then).
bool artIsCustom(const FolderArtDraft& draft, const protocol::Folder& folder);
// The automatic art with the choices laid over it.
ui::FolderArtSpec artPreview(const FolderArtDraft& draft, const protocol::Folder& folder, const ui::FolderArtSpec& automatic);

// One call of Save, in order.
struct FolderArtCall {
    enum class Kind { setArt, requestAi, uploadImage, clearImage };
    Kind kind = Kind::setArt;
    std::optional<std::int64_t> hue = std::nullopt;
    std::optional<QString> text = std::nullopt;
    QByteArray bytes = {};
    QString fileName = {};
};
// Save: the text and hue when either differs from the folder's; then at most one of: the AI
// request (its text trimmed, none when empty), the upload of the picked picture ("folder-art" when
// it has no name), the removal of the stored picture.
std::vector<FolderArtCall> folderArtSavePlan(const FolderArtDraft& draft, const protocol::Folder& folder);

} // namespace fc::screens
