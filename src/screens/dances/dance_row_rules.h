#pragma once
// The rules behind the dance chip row and the social status pill, without widgets: whose library
// the row offers, what the chip menu lists, what a chip's landing mark says to a screen reader, the
// fading edges of the scrolling strip, and what the pill reads.

#include "protocol/plan_templates.h"
#include "protocol/room.h"
#include "protocol/track.h"
#include "session/viewed_library.h"
#include "util/dance/dance_choices.h"

#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// The row's two forms: offering a first dance to an empty queue, or the next dance (with a break).
enum class DanceChipMode { start, next };

// A chip's feedback: its own mark, a spinner while its action runs, a check mark after a success.
enum class ChipLanding { idle, pending, done };

// What a chip's landing adds to its accessible value: "Adding…", "Added", or nothing when idle.
std::optional<QString> landingValue(ChipLanding landing);

// The library whose dances the row offers, and its owner (none for the user's own library).
struct DanceLibrary {
    protocol::Ptr<protocol::Library> library;
    std::optional<std::string> ownerId;

    friend bool operator==(const DanceLibrary&, const DanceLibrary&) = default;
};

// A member other than the user is viewed: that member's loaded library (none while it loads, fails
// or still shows another library) with the member's id; otherwise the own library without owner.
DanceLibrary danceLibraryOf(const std::optional<std::string>& userId, const std::optional<std::string>& viewedOwner,
                            const std::optional<ViewedLibraryState>& viewed, protocol::Ptr<protocol::Library> ownLibrary);

// Bringing the strip's chips from their current order to a new one with the fewest moves: given,
// for each entry of the new order, where it stands in the strip now (none: not there yet), which
// entries stay where they are. Those are a longest run of entries that keeps its order; the others
// are taken out and put in at their new places, and the new ones put in. A new library value moves
// no chip, or the few whose place changed, however many chips the strip holds.
std::vector<bool> keptInPlace(const std::vector<std::optional<std::size_t>>& currentPlaces);

// The entries of a chip's menu, in their order.
enum class DanceMenuAction { playNow, keepPlaying, openFolder };

struct DanceMenuRow {
    DanceMenuAction action;
    char16_t icon;
    QString title;
    std::optional<QString> hint;
};

// Play now, keep playing (in another member's library: play three next) and open folder.
std::vector<DanceMenuRow> danceMenuRows(const DanceChoice& choice, bool ownLibrary);

// Which edges of the strip fade: an edge fades when more than 0.5 px of content lies beyond it.
struct FadingEdgeFlags {
    bool left = false;
    bool right = false;

    friend bool operator==(const FadingEdgeFlags&, const FadingEdgeFlags&) = default;
};

// From a horizontal scroll position within [minOffset, maxOffset]; in a right-to-left strip the
// content scrolled past lies on the right.
FadingEdgeFlags fadingEdgesFor(double offset, double minOffset, double maxOffset, bool rightToLeft = false);

// The strip's alpha mask, left to right: opacity at the stops 0, s, 1 − s and 1, where
// s = clamp(32 / width, 0, 0.5) (a width of 0 or less counts as 1): transparent at a fading edge,
// opaque in between and at an edge that does not fade.
struct FadeMask {
    std::array<double, 4> stops;
    std::array<double, 4> alpha;

    friend bool operator==(const FadeMask&, const FadeMask&) = default;
};
FadeMask fadeMaskFor(double width, FadingEdgeFlags edges);

// What the social status pill shows: the running social's name and, for a kept-going dance, the
// dance. Compared by value, so other changes of the room leave the pill alone.
struct SocialPillContent {
    std::optional<QString> dance;
    QString name;

    friend bool operator==(const SocialPillContent&, const SocialPillContent&) = default;
};

// None without a room or without a running social.
std::optional<SocialPillContent> socialPillContentOf(const protocol::Room* room,
                                                     const protocol::PtrList<protocol::SocialTemplate>& socials);
// "Mixing <name>" or "Keep playing: <dance>".
QString socialPillText(const SocialPillContent& content);
// "Stop mixing <name>" or "Stop keeping <dance> going": the pill's accessible label and tooltip.
QString socialPillStopLabel(const SocialPillContent& content);

// Glyphs of the row, the menu and the pill (Material Icons).

} // namespace fc::screens
