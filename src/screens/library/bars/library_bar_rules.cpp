/*
 * Turns plain facts about the screen and the library into values that tell the bars what to draw,
 * without touching a widget. A width becomes band flags, which choose the toolbar layout and also
 * feed the navigation header's search rules. Toolbar facts become one flat list of actions;
 * libraryToolbarMenus splits it by group, and actionMenuLines puts one such list into menu order
 * with its divider. Actions carry an id, a label and flags but no handler, so the caller must act
 * on the id. No result is remembered between calls, so changed facts need a new call.
 */
#include "screens/library/bars/library_bar_rules.h"

#include "l10n/library_bar_texts.h"
#include "ui/components/icons.h"
#include "ui/layout/side_scroll_area.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace fc::screens {

using l10n::LibraryBarTexts;

LibraryBarWidths libraryBarWidths(int screenWidth)
{
    const bool narrow = screenWidth < kLibraryNarrowWidth;
    // The lower bound belongs to the band and the upper one does not: 560 and 719 are narrow and
    // in the middle band, 559 is only narrow, 720 is neither.
    return {.narrow = narrow, .middleBand = narrow && screenWidth >= kLibraryMiddleBandWidth};
}

LibraryToolbarLayout libraryToolbarLayout(const LibraryBarWidths& widths, bool libraryTab)
{
    // Tested before the widths, so a narrow screen on another tab still gets the single row.
    if (!libraryTab)
        return LibraryToolbarLayout::oneRow;
    // A middle-band width is also narrow, so it has to be tested first; otherwise a width of 600
    // would end up as tabStripOnly.
    if (widths.middleBand)
        return LibraryToolbarLayout::middleBand;
    return widths.narrow ? LibraryToolbarLayout::tabStripOnly : LibraryToolbarLayout::oneRow;
}

std::vector<LibraryToolbarAction> libraryToolbarActions(const LibraryToolbarFacts& f)
{
    std::vector<LibraryToolbarAction> out;
    if (!f.libraryTab)
        return out;
    using Id = LibraryToolbarActionId;
    using G = LibraryActionGroup;
    namespace icons = ui::icons;
    // The first and last stops serve as the limits, which relies on the stops being listed in
    // ascending order. At the smallest stop only the bigger-tiles action is enabled, at the
    // largest only the smaller-tiles one, and in between both are.
    const double smallest = LibraryTileSizeNotifier::stops[0];
    const double largest = LibraryTileSizeNotifier::stops[std::size(LibraryTileSizeNotifier::stops) - 1];
    out.push_back({.id = Id::smallerTiles, .group = G::view, .wideOnly = true, .icon = icons::kZoomOut,
                   .label = LibraryBarTexts::smallerTiles(), .enabled = f.tileSize > smallest});
    out.push_back({.id = Id::biggerTiles, .group = G::view, .wideOnly = true, .icon = icons::kZoomIn,
                   .label = LibraryBarTexts::biggerTiles(), .enabled = f.tileSize < largest});
    // Icon and label show the density a press would switch to, not the present one: comfortable
    // rows offer compact ones.
    const bool comfortable = f.density == LibraryRowDensity::comfortable;
    out.push_back({.id = Id::rowDensity, .group = G::view, .icon = comfortable ? icons::kDensitySmall : icons::kDensityMedium,
                   .label = comfortable ? LibraryBarTexts::compactRows() : LibraryBarTexts::comfortableRows()});
    // Being busy disables the actions below but keeps them listed, so the menus don't change
    // length during a job. The view actions above ignore it.
    const bool idle = !f.busy;
    if (f.canWrite || f.inRoom)
        out.push_back({.id = Id::selectSongs, .group = G::maintain, .icon = icons::kChecklist, .label = LibraryBarTexts::selectSongs(),
                       .enabled = idle});
    if (f.folderOpen && f.canWrite) {
        // A stored target sets both the label and the lit icon. The label rounds to a whole
        // number, so 127.6 reads as 128.
        const bool hasTarget = f.folderTargetBpm.has_value();
        out.push_back({.id = Id::folderTarget, .group = G::maintain, .icon = icons::kSpeed,
                       .label = hasTarget ? LibraryBarTexts::folderTargetBpm(std::llround(*f.folderTargetBpm))
                                          : LibraryBarTexts::setFolderTargetBpm(),
                       .enabled = idle, .active = hasTarget});
    }
    if (f.canWrite) {
        out.push_back({.id = Id::uploadFiles, .group = G::add, .icon = icons::kUploadFile, .label = LibraryBarTexts::uploadFiles(),
                       .enabled = idle, .primary = true});
        out.push_back({.id = Id::importFolder, .group = G::add, .icon = icons::kDriveFolderUpload, .label = LibraryBarTexts::importFolder(),
                       .enabled = idle});
        // A link lands in the own library only (the server's import takes no owner).
        if (f.ownLibrary)
            out.push_back({.id = Id::importFromUrl, .group = G::add, .icon = icons::kAddLink, .label = LibraryBarTexts::importFromUrl(),
                           .enabled = idle, .primary = true});
        out.push_back({.id = Id::newFolder, .group = G::add, .icon = icons::kCreateNewFolder, .label = LibraryBarTexts::newFolder(),
                       .enabled = idle});
    }
    // These come after the add actions, yet they join selectSongs and folderTarget in the maintain
    // menu, because grouping keeps the list order only within a group.
    if (f.canWrite && f.ownLibrary) {
        out.push_back({.id = Id::reanalyzeBpm, .group = G::maintain, .icon = icons::kGraphicEq, .label = LibraryBarTexts::reanalyzeBpm(),
                       .enabled = idle});
        out.push_back({.id = Id::eraseLibrary, .group = G::maintain, .icon = icons::kDeleteForever, .label = LibraryBarTexts::eraseLibrary(),
                       .enabled = idle, .destructive = true});
    }
    return out;
}

std::vector<LibraryMenuLine> actionMenuLines(const std::vector<LibraryToolbarAction>& actions)
{
    std::vector<LibraryMenuLine> out;
    // One pass per rank keeps the list order inside each rank. Uploading, folder import, link
    // import and new folder come out as uploading, link import, folder import, new folder, since
    // the first and third are primary. A destructive action is left for the last pass even if it
    // is marked primary.
    for (const auto& action : actions)
        if (action.primary && !action.destructive)
            out.push_back({action});
    for (const auto& action : actions)
        if (!action.primary && !action.destructive)
            out.push_back({action});
    bool first = true;
    for (const auto& action : actions) {
        if (!action.destructive)
            continue;
        // Only the first destructive action can bring a divider, and only when lines stand above
        // it, so a menu never starts with one.
        if (first && !out.empty())
            out.push_back({std::nullopt});
        first = false;
        out.push_back({action});
    }
    return out;
}

LibraryToolbarMenus libraryToolbarMenus(const std::vector<LibraryToolbarAction>& actions, bool compact)
{
    LibraryToolbarMenus menus;
    // View actions are gathered apart because they come first in the list, while a compact toolbar
    // needs them behind the maintain actions.
    std::vector<LibraryToolbarAction> view;
    for (const auto& action : actions) {
        if (compact && action.wideOnly)
            continue;
        switch (action.group) {
        case LibraryActionGroup::add:
            menus.add.push_back(action);
            break;
        case LibraryActionGroup::view:
            view.push_back(action);
            break;
        case LibraryActionGroup::maintain:
            menus.maintain.push_back(action);
            break;
        }
    }
    // When compact, rowDensity lands behind eraseLibrary here; actionMenuLines later moves the
    // destructive action back to the end.
    if (compact)
        menus.maintain.insert(menus.maintain.end(), view.begin(), view.end());
    else
        menus.view = std::move(view);
    return menus;
}

QStringList menuLabels(const std::vector<LibraryMenuLine>& lines)
{
    QStringList out;
    for (const auto& line : lines)
        out << (line.action ? line.action->label : QStringLiteral("—"));
    return out;
}

// ---- source tiles ----

QString shortenSublabel(const QString& sublabel)
{
    // Anchored at the start, so "12 songs" gives "12" while a text with a later number, or an
    // empty one, comes back unchanged. Being static, the pattern is built once.
    static const QRegularExpression leadingDigits(QStringLiteral("^(\\d+)"));
    const QRegularExpressionMatch match = leadingDigits.match(sublabel);
    return match.hasMatch() ? match.captured(1) : sublabel;
}

std::optional<QString> SourceTileSpec::badge(bool compact) const
{
    // Tested before compact, so the link badge stays on a compact tile while count badges
    // disappear.
    if (needsLink)
        return LibraryBarTexts::link();
    if (compact)
        return std::nullopt;
    return shortenSublabel(sublabel);
}

std::vector<SourceTileSpec> sourceTiles(const SourceTileFacts& f)
{
    namespace icons = ui::icons;
    std::vector<SourceTileSpec> out;
    out.push_back({.tab = LibraryTab::library,
                   .label = LibraryBarTexts::library(),
                   .sublabel = f.ownerName ? LibraryBarTexts::songCountOf(f.songCount, *f.ownerName) : LibraryBarTexts::songCount(f.songCount),
                   .icon = icons::kLibraryMusic,
                   .selected = f.tab == LibraryTab::library});
    out.push_back({.tab = LibraryTab::myPlaylists,
                   .label = LibraryBarTexts::myPlaylists(),
                   .sublabel = LibraryBarTexts::playlistCount(f.playlistCount),
                   .icon = icons::kQueueMusic,
                   .selected = f.tab == LibraryTab::myPlaylists});
    out.push_back({.tab = LibraryTab::spotify,
                   .label = LibraryBarTexts::synced(),
                   .sublabel = LibraryBarTexts::fromSpotify(),
                   .icon = icons::kSync,
                   .color = kSpotifyGreen,
                   .selected = f.tab == LibraryTab::spotify});
    if (f.appleMusicConfigured) {
        // The absence of an owner name is what marks the own library. In a member's library the
        // tile reads as shared and never asks for a link, even when the user's own account isn't
        // linked.
        const bool own = !f.ownerName.has_value();
        out.push_back({.tab = LibraryTab::appleMusic,
                       .label = LibraryBarTexts::appleMusic(),
                       .sublabel = !own ? LibraryBarTexts::sharedSource()
                                   : f.appleMusicLinked ? LibraryBarTexts::browsePlaylists()
                                                        : LibraryBarTexts::tapToLink(),
                       .icon = icons::kMusicNote,
                       .color = kAppleMusicRed,
                       .selected = f.tab == LibraryTab::appleMusic,
                       .needsLink = own && !f.appleMusicLinked});
    }
    return out;
}

std::optional<double> tilesWheelOffset(double offset, double extent, double deltaX, double deltaY)
{
    return ui::sideWheelOffset(offset, extent, deltaX, deltaY);
}

// ---- selection bar ----

SelectionBarState selectionBarState(int selected, int shown, bool busy, bool inRoom, bool canWrite, bool ownLibrary)
{
    // Rights and room decide which buttons appear; selection and busy only decide whether they are
    // enabled. With write access to a member's library, delete shows but move does not. Selecting
    // all depends on the songs shown, so it works with nothing selected yet.
    return {.title = selected >= 1 ? LibraryBarTexts::selectedCount(selected) : LibraryBarTexts::selectSongsTitle(),
            .selectAllEnabled = !busy && shown > 0,
            .showsAddToQueue = inRoom,
            .showsMove = canWrite && ownLibrary,
            .showsDelete = canWrite,
            .bulkEnabled = selected > 0 && !busy};
}

// ---- navigation header ----

bool navSearchFieldShown(const NavHeaderFacts& f)
{
    // Selecting hides the field at every width, even with a query in place.
    if (f.selecting)
        return false;
    // On a narrow screen a remaining query keeps the field up after the search is closed, so the
    // filter stays visible.
    return !f.widths.narrow || f.searchOpen || f.hasQuery;
}

bool librarySearchActiveFor(const NavHeaderFacts& f)
{
    // Unlike the field's visibility, this needs a narrow screen: a wide one with a query shows the
    // field but returns false here.
    return f.widths.narrow && !f.selecting && (f.searchOpen || f.hasQuery);
}

} // namespace fc::screens
