/*
 * Turns rectangles and a pointer position into drag decisions, as pure functions that keep no
 * state between calls. During a drag, resolveLibraryDragTarget runs on a scene of optional
 * rectangles and answers with a target, a reorder gap and the folder to arm. The caller feeds that
 * armed folder back as `armedCore` in the next scene, so one step depends on the last. The other
 * functions judge the release, pace the tile zoom and compute one frame of the flying cover.
 */
#include "screens/library/browse/library_drag_rules.h"

#include "ui/theme/motion.h"

#include <algorithm>

namespace fc::screens {

namespace {

// The right and bottom edges are left out so that neighbours sharing an edge never both match: x =
// 100 belongs to a rectangle starting at 100, not to the one ending there.
bool dragRectHolds(const std::optional<QRectF>& rect, QPointF p)
{
    return rect && p.x() >= rect->left() && p.x() < rect->right() && p.y() >= rect->top() && p.y() < rect->bottom();
}

QString dragIdText(const std::optional<std::string>& id, const char* none)
{
    return id ? QString::fromStdString(*id) : QString::fromLatin1(none);
}

// A song's folder under the pointer: its live row, else a snapshot row moved by the scroll.
std::optional<std::string> songDropFolder(const LibraryDragScene& scene)
{
    // All live rows are tried before any snapshot row, so a folder visible now beats an earlier
    // one known only from the snapshot.
    for (const LibraryDragScene::Folder& folder : scene.folders)
        if (dragRectHolds(folder.live, scene.pointer))
            return folder.id;
    // Scrolling down moves the content up, hence the minus: a row captured at top 300 is tested at
    // 180 once scrolledBy is 120.
    for (const LibraryDragScene::Folder& folder : scene.folders)
        if (folder.snapshot && dragRectHolds(folder.snapshot->translated(0, -scene.scrolledBy), scene.pointer))
            return folder.id;
    return std::nullopt;
}

} // namespace

QString LibraryDragPayload::describe() const
{
    return QStringLiteral("%1(%2)").arg(isFolder() ? QStringLiteral("FolderDrag") : QStringLiteral("TrackDrag"), QString::fromStdString(id));
}

QString LibraryMoveTarget::describe() const
{
    switch (kind) {
    case Kind::intoFolder:
        return QStringLiteral("MoveIntoFolder(%1)").arg(dragIdText(id, ""));
    case Kind::toAncestor:
        return QStringLiteral("MoveToAncestor(%1)").arg(dragIdText(id, "home"));
    case Kind::trash:
        return QStringLiteral("MoveToTrash");
    case Kind::copyToUser:
        return QStringLiteral("CopyToUser(%1)").arg(dragIdText(id, ""));
    }
    return {};
}

LibraryDragResolution resolveLibraryDragTarget(const LibraryDragScene& scene)
{
    LibraryDragResolution out;
    if (dragRectHolds(scene.trash, scene.pointer)) {
        out.over = LibraryDragResolution::Over::chip;
        out.target = LibraryMoveTarget::trash();
        return out;
    }
    for (const LibraryDragScene::Crumb& crumb : scene.crumbs) {
        // Only this crumb is passed over, and the later crumbs and the areas below are still
        // tried. The home crumb has no id, so it never equals the payload's id and stays
        // available.
        if (scene.payload.isFolder() && crumb.folderId == scene.payload.id)
            continue;
        if (dragRectHolds(crumb.rect, scene.pointer)) {
            out.over = LibraryDragResolution::Over::chip;
            out.target = LibraryMoveTarget::toAncestor(crumb.folderId);
            return out;
        }
    }
    for (const LibraryDragScene::Avatar& avatar : scene.avatars) {
        if (avatar.acceptsDrop && dragRectHolds(avatar.rect, scene.pointer)) {
            out.over = LibraryDragResolution::Over::avatar;
            out.target = LibraryMoveTarget::copyToUser(avatar.userId.toStdString());
            return out;
        }
    }
    // Reached only when no chip or avatar took the pointer. The earlier returns leave this false,
    // so their empty `core` is not read as a request to disarm.
    out.folderStep = true;
    std::optional<std::string> found;
    if (scene.payload.isFolder()) {
        // Where the dragged folder's centre is; the first folder that plans the gap decides.
        const QPointF hit = scene.pointer + scene.hitOffset;
        for (const LibraryDragScene::Folder& folder : scene.folders) {
            if (!folder.live || !dragRectHolds(folder.live, hit))
                continue;
            const ui::LibraryFolderDropIntent intent =
                ui::libraryFolderDropIntent(QString::fromStdString(folder.id), *folder.live, folder.previous, !folder.locked,
                                            scene.armedCore == folder.id, hit, scene.direction);
            // The gap is kept even when the folder is not a drop target, and the break ends the
            // search there: a folder further down the list cannot replace this plan.
            out.gap = intent.gap;
            if (intent.intoFolder)
                found = folder.id;
            break;
        }
    } else {
        found = songDropFolder(scene);
    }
    // A locked folder clears the result instead of passing the drop to another one. This has to
    // come before `core` is set, or a locked folder would become armed.
    if (found) {
        const auto it = std::find_if(scene.folders.begin(), scene.folders.end(), [&](const auto& f) { return f.id == *found; });
        if (it != scene.folders.end() && it->locked)
            found.reset();
    }
    if (scene.payload.isFolder())
        out.core = found;
    if (found) {
        out.over = LibraryDragResolution::Over::folder;
        out.target = LibraryMoveTarget::intoFolder(*found);
    }
    return out;
}

bool moveHidesPayload(const LibraryDragPayload& payload, const LibraryMoveTarget& target, const std::optional<std::string>& shownFolderId,
                      const std::optional<std::optional<std::string>>& folderParent)
{
    switch (target.kind) {
    case LibraryMoveTarget::Kind::intoFolder:
    case LibraryMoveTarget::Kind::copyToUser:
        return true;
    case LibraryMoveTarget::Kind::trash:
        return false;
    case LibraryMoveTarget::Kind::toAncestor:
        // A song dropped on the crumb of the folder already shown stays where it is, so it must
        // remain visible. With the top level shown, both ids are absent and compare equal.
        if (!payload.isFolder())
            return target.id != shownFolderId;
        // The outer optional is tested first because an inner none is a real parent, the top
        // level: such a folder dropped on home gives false, while an unknown folder gives true.
        return !folderParent || target.id != *folderParent;
    }
    return false;
}

bool dragReleasedInsideSection(const LibraryReleaseScene& scene, bool foldersSection)
{
    if (!scene.pointer || !scene.viewport)
        return true;
    const QPointF p = *scene.pointer;
    if (!dragRectHolds(scene.viewport, p))
        return false;
    // The top of the "Songs" header is the border: with it at 400, y = 399 can count for folders
    // and y = 400 counts for songs.
    if (foldersSection) {
        if (scene.foldersHeaderTop && p.y() < *scene.foldersHeaderTop)
            return false;
        if (scene.songsHeaderTop && p.y() >= *scene.songsHeaderTop)
            return false;
        return true;
    }
    return !(scene.songsHeaderTop && p.y() < *scene.songsHeaderTop);
}

std::optional<int> tileZoomStep(std::int64_t nowMs, std::int64_t lastStepMs, int angleDeltaY)
{
    // A gap of 119 ms gives nothing and 120 ms gives a step. The caller has to store the time of
    // each step it takes, as nothing is remembered here.
    if (nowMs - lastStepMs < kTileZoomStepMs)
        return std::nullopt;
    return angleDeltaY > 0 ? 1 : -1;
}

FlyGhostFrame flyGhostFrame(const QRectF& start, QPointF destination, double v)
{
    v = std::clamp(v, 0.0, 1.0);
    const double t = ui::ease(ui::Easing::easeInOutCubic, v);
    const QPointF from = start.center();
    // y grows downwards, so subtracting 90 lifts the arc: from y 500 to y 300 the control point
    // sits at 210, and at t = 0.5 the centre is at 125 + 105 + 75 = 305.
    const QPointF control((from.x() + destination.x()) / 2, std::min(from.y(), destination.y()) - 90);
    const double u = 1 - t;
    FlyGhostFrame frame;
    frame.centre = from * (u * u) + control * (2 * u * t) + destination * (t * t);
    // A 200 x 60 row starts at 60 and is 50 at t = 0.5. The lower clamp of 44 keeps the start
    // above the final 40.
    const double s0 = std::clamp(std::min(start.width(), start.height()), 44.0, 120.0);
    frame.size = s0 + (40 - s0) * t;
    // The fade follows the linear `v`, not the eased `t`: at v = 0.85 the opacity is 0.5.
    frame.opacity = v < 0.7 ? 1.0 : std::clamp(1 - (v - 0.7) / 0.3, 0.0, 1.0);
    return frame;
}

} // namespace fc::screens
