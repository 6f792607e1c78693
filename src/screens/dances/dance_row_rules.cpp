/*
 * Pure functions that turn library, choice, scroll and room values into what the dance row, its
 * chip menu and the social pill show. They keep no state, so callers can compare results by value
 * to see whether anything changed. The strip's fade takes two steps: fadingEdgesFor decides which
 * edges fade, and fadeMaskFor turns those flags into gradient stops. The pill works alike:
 * socialPillContentOf reduces the room to a small value, from which both pill texts are read.
 */
#include "screens/dances/dance_row_rules.h"

#include "l10n/app_localizations.h"
#include "ui/components/icons.h"
#include "util/dance/dance_queue_rules.h"

#include <algorithm>

namespace fc::screens {

using Text = l10n::AppLocalizations;

std::optional<QString> landingValue(ChipLanding landing)
{
    switch (landing) {
    case ChipLanding::pending: return Text::danceChipAdding();
    case ChipLanding::done: return Text::danceChipAdded();
    case ChipLanding::idle: break;
    }
    return std::nullopt;
}

DanceLibrary danceLibraryOf(const std::optional<std::string>& userId, const std::optional<std::string>& viewedOwner,
                            const std::optional<ViewedLibraryState>& viewed, protocol::Ptr<protocol::Library> ownLibrary)
{
    // Two optionals are compared here, so without a user id any viewed owner counts as another
    // member.
    if (viewedOwner && viewedOwner != userId) {
        if (viewed && !viewed->isOwn && viewed->ownerId == *viewedOwner)
            return {viewed->library, viewedOwner};
        // The owner goes back even without a library, so a caller can tell "not loaded yet" from
        // the user's own library.
        return {nullptr, viewedOwner};
    }
    return {std::move(ownLibrary), std::nullopt};
}

// For the places {2, 0, 1, none, 3}, entry 1 replaces entry 0 in tails, entries 2 and 4 extend the
// run, and the result is {false, true, true, false, true}.
std::vector<bool> keptInPlace(const std::vector<std::optional<std::size_t>>& currentPlaces)
{
    // A longest increasing run of current places (patience sorting): tails[k] is the entry ending
    // the best run of length k + 1 found so far, before[i] the entry before i in its run.
    std::vector<std::size_t> tails;
    std::vector<std::optional<std::size_t>> before(currentPlaces.size());
    for (std::size_t i = 0; i < currentPlaces.size(); ++i) {
        if (!currentPlaces[i])
            continue;
        const std::size_t place = *currentPlaces[i];
        // The places of the entries in tails always increase, which the binary search relies on.
        // An equal place replaces an entry instead of extending the run.
        const auto at = std::lower_bound(tails.begin(), tails.end(), place,
                                         [&](std::size_t entry, std::size_t value) { return *currentPlaces[entry] < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> kept(currentPlaces.size(), false);
    // The run is read backwards through before, because tails itself may mix entries of different
    // runs. Without any placed entry nothing is kept.
    for (std::optional<std::size_t> i = tails.empty() ? std::nullopt : std::optional(tails.back()); i; i = before[*i])
        kept[*i] = true;
    return kept;
}

std::vector<DanceMenuRow> danceMenuRows(const DanceChoice& choice, bool ownLibrary)
{
    const QString name = choice.folder ? QString::fromStdString(choice.folder->name()) : QString();
    std::vector<DanceMenuRow> rows;
    rows.push_back({DanceMenuAction::playNow, ui::icons::kPlayArrow, Text::dancePlayNow(), Text::dancePlayNowHint(name)});
    if (ownLibrary)
        rows.push_back({DanceMenuAction::keepPlaying, ui::icons::kAllInclusive, Text::danceKeepPlaying(name),
                        Text::danceKeepPlayingHint(name)});
    else
        rows.push_back({DanceMenuAction::keepPlaying, ui::icons::kAllInclusive, Text::dancePlayThree(name), std::nullopt});
    rows.push_back({DanceMenuAction::openFolder, ui::icons::kFolderOpen, Text::danceOpenFolder(), std::nullopt});
    return rows;
}

FadingEdgeFlags fadingEdgesFor(double offset, double minOffset, double maxOffset, bool rightToLeft)
{
    // Clamping at 0 keeps an offset outside the range from counting as hidden content. Offset 0 in
    // [0, 300] gives only a right fade, or only a left one in a right-to-left strip.
    const double before = std::max(0.0, offset - minOffset);
    const double after = std::max(0.0, maxOffset - offset);
    const bool start = before > 0.5;
    const bool end = after > 0.5;
    return rightToLeft ? FadingEdgeFlags{end, start} : FadingEdgeFlags{start, end};
}

FadeMask fadeMaskFor(double width, FadingEdgeFlags edges)
{
    const double w = width > 0 ? width : 1;
    // A width of 320 gives stops 0, 0.1, 0.9 and 1. Below 64 px the cap of 0.5 makes the middle
    // stops meet rather than cross.
    const double s = std::clamp(32.0 / w, 0.0, 0.5);
    return FadeMask{{0.0, s, 1.0 - s, 1.0}, {edges.left ? 0.0 : 1.0, 1.0, 1.0, edges.right ? 0.0 : 1.0}};
}

std::optional<SocialPillContent> socialPillContentOf(const protocol::Room* room,
                                                     const protocol::PtrList<protocol::SocialTemplate>& socials)
{
    if (!room || !room->activeSocial())
        return std::nullopt;
    const protocol::ActiveSocial& running = *room->activeSocial();
    return SocialPillContent{keepPlayingDanceOf(running, &Text::danceKeepPlayingName, room->queue(), socials),
                             QString::fromStdString(running.name())};
}

QString socialPillText(const SocialPillContent& content)
{
    return content.dance ? Text::danceKeepPlayingStatus(*content.dance) : Text::danceSocialMixing(content.name);
}

QString socialPillStopLabel(const SocialPillContent& content)
{
    return content.dance ? Text::danceKeepPlayingStop(*content.dance) : Text::danceSocialStopSemantics(content.name);
}

} // namespace fc::screens
