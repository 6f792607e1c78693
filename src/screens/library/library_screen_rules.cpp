/*
 * Decides, from values passed in, what the library screen shows; the functions keep no state of
 * their own. One group picks the library state, or the placeholder that stands in for it. Another
 * filters a shape's folders and songs down to one folder, sorts them, then lays a held order and a
 * hidden item over the result. The rest derive the folder path, the zoom between folders, the
 * effect of a tab press and the place of the member rail. Only visibleContents writes to its
 * arguments: it clears a held order or hidden id that no longer applies.
 */
#include "screens/library/library_screen_rules.h"

#include "ui/theme/motion.h"
#include "util/library/library_tree.h"

#include <algorithm>

namespace fc::screens {

std::optional<ViewedLibraryState> resolveViewState(const ViewedLibrarySource& source, const ViewStateContext& context)
{
    const std::optional<std::string> target = context.viewedOwner ? context.viewedOwner : context.ownUserId;
    const std::optional<ViewedLibraryState>& shown = source.current;
    if (!shown || !target)
        return shown;
    if (shown->ownerId == *target) {
        if (shown->isOwn)
            return shown;
        // An error under reload still counts as fresh, so a retry does not take a member's library
        // off the screen. Once the cache has dropped it, the lookup below decides instead.
        const bool fresh = !source.hasError || source.isLoading;
        if (fresh && context.cacheHolds && context.cacheHolds(*target))
            return shown;
    }
    // With nobody signed in, ownUserId is empty and differs from every target, so the own-library
    // branch below needs a signed-in user.
    if (target != context.ownUserId)
        return context.peekCached ? context.peekCached(*target) : std::nullopt;
    // The own library is wanted while the holder still shows a member's: the own holder at once.
    if (!context.ownLibrary)
        return std::nullopt;
    return ViewedLibraryState{.library = context.ownLibrary,
                              .ownerId = *target,
                              .ownerName = context.ownDisplayName.value_or(*target),
                              .canWrite = true,
                              .isOwn = true};
}

LibraryPlaceholder placeholderOf(const ViewedLibrarySource& source, bool hasUser)
{
    if (source.hasError && !source.isLoading)
        return LibraryPlaceholder::error;
    // A signed-in user without a library yet gets the loading state; the sign-in prompt is left
    // for when nothing loads and there is no user.
    if (source.isLoading || hasUser)
        return LibraryPlaceholder::skeleton;
    return LibraryPlaceholder::signIn;
}

namespace {

template <class T>
protocol::PtrList<T> bySortOrder(protocol::PtrList<T> items)
{
    // Stable, so items with equal sortOrder keep the order the shape lists them in.
    std::stable_sort(items.begin(), items.end(),
                     [](const protocol::Ptr<T>& a, const protocol::Ptr<T>& b) { return a->sortOrder() < b->sortOrder(); });
    return items;
}

} // namespace

protocol::PtrList<protocol::Folder> childFolders(const LibraryShape& shape, const std::optional<std::string>& folderId)
{
    protocol::PtrList<protocol::Folder> children;
    for (const auto& folder : shape.folders()) {
        if (shape.showsFolderIn(*folder, folderId))
            children.push_back(folder);
    }
    return bySortOrder(std::move(children));
}

protocol::PtrList<protocol::Track> folderTracks(const LibraryShape& shape, const std::optional<std::string>& folderId)
{
    protocol::PtrList<protocol::Track> songs;
    for (const auto& song : shape.tracks()) {
        if (shape.showsSongIn(*song, folderId))
            songs.push_back(song);
    }
    return bySortOrder(std::move(songs));
}

VisibleContents visibleContents(const protocol::Ptr<protocol::Library>& library, VisibleContents contents,
                                std::optional<HeldOrder>& held, std::optional<std::string>& hiddenItemId)
{
    if (held) {
        // A held order fits only the library value it was made from; a different value drops it
        // for good, as `held` belongs to the caller.
        if (held->library != library)
            held.reset();
        else if (held->folders)
            contents.folders = inOrder(contents.folders, held->ids);
        else
            contents.tracks = inOrder(contents.tracks, held->ids);
    }
    if (hiddenItemId) {
        const std::string& hidden = *hiddenItemId;
        auto isHidden = [&hidden](const auto& item) { return item && item->id() == hidden; };
        const bool present = std::any_of(contents.folders.begin(), contents.folders.end(), isHidden)
                             || std::any_of(contents.tracks.begin(), contents.tracks.end(), isHidden);
        // Checked before anything is erased: once the folder no longer holds the item the id is
        // forgotten, so the item shows if it comes back. isHidden refers to the string inside
        // hiddenItemId and must not run after the reset.
        if (!present) {
            hiddenItemId.reset();
            return contents;
        }
        std::erase_if(contents.folders, isHidden);
        std::erase_if(contents.tracks, isHidden);
    }
    return contents;
}

protocol::PtrList<protocol::Folder> breadcrumb(const LibraryShape& shape, const std::optional<std::string>& folderId)
{
    // The shape has no loops: the walk up ends at the top level.
    protocol::PtrList<protocol::Folder> path;
    for (auto folder = shape.folder(folderId); folder && int(path.size()) < kFolderWalkLimit; folder = shape.folder(shape.parentOf(*folder)))
        path.push_back(folder);
    std::reverse(path.begin(), path.end());
    return path;
}

NavDepth trackNavDepth(NavDepth last, int depth)
{
    // An unchanged depth keeps the earlier direction, so a rebuild does not flip it: {2, deeper}
    // stays as it is at depth 2, while depth 1 gives deeper = false.
    if (depth == last.depth)
        return last;
    return {.depth = depth, .deeper = depth > last.depth};
}

QPointF computeScaleAlignment(bool navDeeper, const std::optional<QRectF>& openOrigin, const std::optional<QRectF>& region)
{
    if (!navDeeper || !openOrigin)
        return {0, 0};
    if (!region || region->width() <= 0 || region->height() <= 0)
        return {0, 0};
    const QPointF centre = openOrigin->center();
    // Maps the region to -1..1 on each axis: with left 100 and width 400, a centre at x 200 gives
    // -0.5. Origins outside the region clamp to its edge.
    const double x = std::clamp((centre.x() - region->left()) / region->width() * 2 - 1, -1.0, 1.0);
    const double y = std::clamp((centre.y() - region->top()) / region->height() * 2 - 1, -1.0, 1.0);
    return {x, y};
}

FolderSwitchFrame folderSwitchFrame(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double grow = ui::ease(ui::Easing::easeOutCubic, t);
    // The fade is complete at t = 0.18, while the growth from 0.35 to full size takes the whole
    // run.
    const double fade = ui::ease(ui::Easing::easeOutCubic, std::min(t / 0.18, 1.0));
    return {.scale = 0.35 + 0.65 * grow, .opacity = fade};
}

QRectF folderSwitchRect(const QRectF& area, QPointF alignment, double scale)
{
    // The point of `area` the alignment names stays where it is.
    const QPointF anchor(area.left() + (alignment.x() + 1) / 2 * area.width(), area.top() + (alignment.y() + 1) / 2 * area.height());
    const QSizeF size = area.size() * scale;
    // For a 400 by 200 area at the origin, alignment (0, 0) and scale 0.5, the anchor is (200,
    // 100) and the result is 200 by 100 at (100, 50).
    return {anchor.x() - (anchor.x() - area.left()) * scale, anchor.y() - (anchor.y() - area.top()) * scale, size.width(), size.height()};
}

TabChoice chooseTab(LibraryTab current, LibraryTab chosen)
{
    TabChoice choice{.tab = chosen};
    // Switching tabs leaves what is open in either one; only pressing the current tab again closes
    // its open folder or playlist.
    if (chosen != current)
        return choice;
    choice.clearFolder = chosen == LibraryTab::library;
    choice.clearPlaylist = chosen == LibraryTab::myPlaylists;
    choice.clearAppleMusicPlaylist = chosen == LibraryTab::appleMusic;
    return choice;
}

RailPlacement railPlacement(bool embedded, bool inRoom, bool hasUser, ui::WindowClass windowClass, double width)
{
    // An embedded screen has a rail on phones only; a page of its own has one at every window
    // class.
    if (!inRoom || !hasUser || (embedded && windowClass != ui::WindowClass::phone))
        return RailPlacement::none;
    return width >= 900 ? RailPlacement::vertical : RailPlacement::horizontal;
}

} // namespace fc::screens
