#pragma once
// The rules of a social that need no view: how a dance's song length is stored (follow the social,
// full songs, or its own play time and fade), what the two settings sheets start from and send on
// Save, how a dance's source is named, whether it can draw a song at all, and the editor's and the
// plan list's summary lines.
//
// A social's dance draws songs of every kind (uploads and streaming songs alike), so its folder
// count is countTracksInFolder without the uploads-only filter. Before the library has arrived no
// dance is judged: the server decides.

#include "protocol/plan_templates.h"
#include "protocol/track.h"
#include "screens/queue/settings/queue_settings_rules.h" // secondsToMs: a slider's seconds as ms
#include "services/plans/plan_records.h"
#include "ui/components/icons.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace fc::screens {

// Glyphs of the icon font the social editor and its sheets use.
namespace socialIcons {
inline constexpr char16_t kFolder = ui::icons::kFolder;
inline constexpr char16_t kMusicNote = ui::icons::kMusicNote;
inline constexpr char16_t kQueueMusic = ui::icons::kQueueMusic;
inline constexpr char16_t kTune = ui::icons::kTune;
inline constexpr char16_t kTimer = ui::icons::kTimer;
inline constexpr char16_t kSpeed = ui::icons::kSpeed;
inline constexpr char16_t kStop = ui::icons::kStop;
inline constexpr char16_t kPlay = ui::icons::kPlayArrow;
inline constexpr char16_t kAdd = ui::icons::kAdd;
inline constexpr char16_t kMoreVert = ui::icons::kMoreVert;
inline constexpr char16_t kLibraryMusic = ui::icons::kLibraryMusic;
} // namespace socialIcons

// A dance's song length: the social's, always full songs, or its own play time and fade.
enum class DanceCapMode { inherit, fullSong, custom };

// Read back from the dance: an own play time is custom; else a fade of exactly 0 marks full songs;
// else it follows the social.
DanceCapMode danceCapMode(const protocol::SocialSlot& slot);
// Plays per rotation; absent counts as 1.
std::int64_t danceWeight(const protocol::SocialSlot& slot);

// What the sheets start from when no value is stored anywhere.
inline constexpr std::int64_t kSocialDefaultPlayMs = 150'000;
inline constexpr std::int64_t kSocialDefaultFadeMs = 5'000;
inline constexpr double kSocialDefaultTempo = 120.0;

// The dance settings sheet's pending values.
struct DanceSettingsDraft {
    protocol::Ptr<protocol::RoundSlotSource> source;
    int weight = 1; // 1..3
    bool tempoOn = false;
    double tempo = kSocialDefaultTempo;
    DanceCapMode mode = DanceCapMode::inherit;
    std::int64_t playMs = kSocialDefaultPlayMs;
    std::int64_t fadeMs = kSocialDefaultFadeMs;
};
// The values the sheet opens with: the weight clamped into 1..3, the sliders at the dance's own
// values, else the social's, else 2:30 and 5 s (a full-song marker of 0 is not a fade).
DanceSettingsDraft danceSettingsDraft(const protocol::SocialTemplate& social, const protocol::SocialSlot& slot);
// What Save sends: the source and weight only when changed, the tempo when on (rounded) or cleared
// when it was set, and always both song length keys.
SocialSlotChanges danceSettingsChanges(const protocol::SocialSlot& slot, const DanceSettingsDraft& draft);

// The song length sheet's pending values.
struct SocialCapDraft {
    bool capOn = false;
    std::int64_t playMs = kSocialDefaultPlayMs;
    std::int64_t fadeMs = kSocialDefaultFadeMs;
};
SocialCapDraft socialCapDraft(const protocol::SocialTemplate& social);
// On: the play time and fade; off: both cleared.
SocialChanges socialCapChanges(const SocialCapDraft& draft);

// Both of one kind with equal ids (two whole-library folders are equal).
bool sameSource(const protocol::RoundSlotSource& a, const protocol::RoundSlotSource& b);

// Whether a dance can draw a song: never from a single song; a folder whose subtree (none: the whole
// library) holds a song of any kind; a playlist (the first of that id) with an item. Without a
// library every dance can.
bool socialDanceResolvable(const protocol::RoundSlotSource& source, const protocol::Library* library,
                           const protocol::PtrList<protocol::Playlist>& playlists);

// A dance's source as an icon and a text. The long form names the folder always; the short form
// leaves the name out when it is the dance's label (apart from case and surrounding spaces).
struct DanceSourceText {
    char16_t icon = 0;
    QString text;
};
DanceSourceText danceSource(const QString& label, const protocol::RoundSlotSource& source, const protocol::Library* library,
                            const protocol::PtrList<protocol::Playlist>& playlists, bool shortForm = true);

// The label of a new dance: "Library" for the whole library, the folder's or playlist's name, else
// "Dance".
QString deriveDanceLabel(const protocol::RoundSlotSource& source, const protocol::Library* library,
                         const protocol::PtrList<protocol::Playlist>& playlists);

// The plan list's line: "Social · <n> dances · keeps going".
QString socialPlanSummary(const protocol::SocialTemplate& social);
// The editor header's line: "<n> dances · full songs" or "<n> dances · play for m:ss".
QString socialSummary(const protocol::SocialTemplate& social);
// The song length a dance plays: its own play time, "Full song" for the full-song marker, else the
// social's cap or "Full song".
QString danceLengthLabel(const protocol::SocialTemplate& social, const protocol::SocialSlot& slot);
// The label on the social's song cap pill: "Full songs" or "Play for m:ss".
QString socialCapLabel(const protocol::SocialTemplate& social);

// A dance row's summary line: the source's icon and text, then the weight (above 1), the tempo and
// the song length, each behind " · ", with no-break spaces inside them. The weight and tempo are
// emphasised, the length only when the dance sets its own.
struct DanceSummaryPiece {
    QString text;
    bool emphasised = false;
};
struct DanceSummary {
    char16_t icon = 0;
    QString source;
    QList<DanceSummaryPiece> pieces;

    // The whole line as plain text.
    QString plainText() const;
    // The line as rich text, the emphasised pieces in `emphasisColor` and semi-bold.
    QString richText(const QString& emphasisColor) const;
};
DanceSummary danceSummary(const protocol::SocialTemplate& social, const protocol::SocialSlot& slot,
                          const protocol::Library* library, const protocol::PtrList<protocol::Playlist>& playlists);

} // namespace fc::screens
