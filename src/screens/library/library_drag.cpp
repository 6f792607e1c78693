/*
 * Carries one drag of a folder or song from its start to the move, copy or delete it ends in. The
 * start stores the payload and freezes the folder rectangles; a pointer move then gathers a scene
 * of window rectangles, lets resolveLibraryDragTarget judge it and keeps the answer in m_target.
 * The release and the delayed end both go through finish, which empties the drag state before
 * acting, so whichever comes second finds nothing to do. The target is mirrored in the screen's
 * folder signal, m_chipTarget and the drop registry's armed user, and updateTarget leaves at most
 * one of them set. Menu copies share copyToUser with avatar drops; tile zooming and the cover's
 * flight keep separate state.
 */
#include "screens/library/library_drag.h"

#include "l10n/library_drag_texts.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/dialogs/folder_pickers.h"
#include "screens/library/library_drag_widgets.h"
#include "screens/library/library_screen.h"
#include "ui/art/folder_art.h"
#include "ui/components/icons.h"
#include "ui/dragdrop/avatar_drop_zone.h"
#include "ui/layout/app_layout.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fc::screens {

namespace {

// The wait before a drag that no release has consumed is finished by scheduleEndReorderDrag.
constexpr Millis kScheduledDragEnd{350};

// Rounds to whole pixels for the log: (12.6, 40.2) is written as (13,40).
QString dragPointText(QPointF p) { return QStringLiteral("(%1,%2)").arg(qRound(p.x())).arg(qRound(p.y())); }

void dragLog(const QString& text) { log::line(QStringLiteral("[drag] ") + text); }

// A linear search that skips null entries. It returns null both for a missing library and for an
// unknown id, so moveWouldSend can use it as an existence test.
protocol::Ptr<protocol::Track> dragTrackIn(const protocol::Library* library, const std::string& id)
{
    if (!library)
        return nullptr;
    for (const auto& song : library->tracks())
        if (song && song->id() == id)
            return song;
    return nullptr;
}

} // namespace

// The screen is the QObject parent, which ties the two lifetimes together. Coroutines and timers
// started here can still outlast both, so they hold QPointer guards.
LibraryDragEngine::LibraryDragEngine(LibraryScreen& screen)
    : QObject(&screen)
    , m_screen(screen)
{
}

LibraryDragEngine::~LibraryDragEngine()
{
    // A screen that goes mid-drag leaves the member rails at rest.
    if (m_payload)
        endAvatarDropSignals();
    // Ghosts are created on the window, not on the engine, so they are deleted here. One that has
    // already gone reads as null, and deleting null does nothing.
    for (const QPointer<QWidget>& ghost : m_ghosts)
        delete ghost.data();
}

ui::LibraryAvatarDropRegistry& LibraryDragEngine::registry() const { return m_screen.inputs().rail.drops; }

// All hit testing uses window coordinates. A null, hidden or empty widget gives no rectangle; a 40
// by 20 widget placed at (10, 5) in its window gives (10, 5, 40, 20).
std::optional<QRectF> LibraryDragEngine::windowRectOf(const QWidget* widget) const
{
    if (!widget || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
        return std::nullopt;
    return QRectF(QPointF(widget->mapTo(widget->window(), QPoint(0, 0))), QSizeF(widget->size()));
}

// Keeps one entry for an id, with an absent id as a key of its own. Setting a crumb again replaces
// the widget in place; a null crumb leaves the entry, which then has no rectangle in the scene.
void LibraryDragEngine::setCrumb(const std::optional<std::string>& folderId, QWidget* crumb)
{
    for (auto& [id, widget] : m_crumbs)
        if (id == folderId) {
            widget = crumb;
            return;
        }
    m_crumbs.emplace_back(folderId, crumb);
}

// The release test measures against this view. Scroll tracking during a drag uses m_snapshotView
// instead, found through the folder anchors.
void LibraryDragEngine::setBrowseView(LibraryBrowseView* view) { m_view = view; }

void LibraryScreen::setHiddenItemId(std::optional<std::string> itemId)
{
    // A change rebuilds the screen at once, so an equal value stops here and repeated calls cost
    // no build.
    if (m_hiddenItemId == itemId)
        return;
    m_hiddenItemId = std::move(itemId);
    build();
}

// ---- pointer ----

void LibraryDragEngine::pointerDown(QPointF windowPos)
{
    // Both points are stored before any drag exists: the press point later gives the grab offset,
    // and the last position lets a release be judged even if the pointer never moved.
    m_lastPointer = windowPos;
    m_pointerDownAt = windowPos;
}

void LibraryDragEngine::pointerMove(QPointF windowPos)
{
    if (!m_payload)
        return;
    m_lastPointer = windowPos;
    updateTarget(windowPos);
}

// ---- drag start ----

void LibraryDragEngine::beginReorderDrag(const LibraryDragPayload& payload)
{
    // Starting the same item again keeps the running drag with its snapshot and target. A
    // different id replaces the running drag without finishing it.
    if (m_payload && m_payload->id == payload.id)
        return;
    dragLog(QStringLiteral("begin ") + payload.describe());
    // The pending end of an earlier drag must go: its callback checks for a payload, not for which
    // one, and would finish this new drag.
    m_endTimer.reset();
    m_payload = payload;
    m_target.reset();
    // Must run before the snapshot and the start rectangle are taken, because it empties both.
    clearFolderDragTarget();
    snapshotFolderDropRects(payload.isFolder() ? std::optional(payload.id) : std::nullopt);
    if (payload.isFolder())
        m_dragStartRect = m_screen.folderAnchors().rectFor(QString::fromStdString(payload.id));
    registry().setDragActive(true);
    // Emitted last, so a listener finds the payload, the snapshot and the registry already set.
    emit dragChanged();
}

// Freezes where the folders stand at the start. The dragged folder is left out so it cannot be
// offered as its own target.
void LibraryDragEngine::snapshotFolderDropRects(const std::optional<std::string>& dragged)
{
    m_snapshot.clear();
    m_snapshotView.clear();
    const ui::RowGeometryRegistry& anchors = m_screen.folderAnchors();
    for (const QString& id : anchors.ids()) {
        if (dragged && id.toStdString() == *dragged)
            continue;
        const std::optional<QRectF> rect = anchors.rectFor(id);
        // The scene's folders come from this list alone, so a folder without a rectangle now is no
        // candidate for the rest of the drag.
        if (!rect)
            continue;
        m_snapshot.emplace_back(id.toStdString(), *rect);
        // The first anchor that belongs to a browse view decides whose scrolling is followed.
        if (!m_snapshotView)
            m_snapshotView = qobject_cast<LibraryBrowseView*>(anchors.contextFor(id));
    }
    m_snapshotOffset = m_snapshotView ? m_snapshotView->scrollOffset() : 0;
}

// If the view has gone, the starting offset is returned, which makes the scrolled distance zero
// instead of a jump.
double LibraryDragEngine::currentScroll() const { return m_snapshotView ? m_snapshotView->scrollOffset() : m_snapshotOffset; }

// ---- target resolution ----

void LibraryDragEngine::updateTarget(QPointF pointer)
{
    if (!m_payload)
        return;
    // Cleared first because the chip and avatar branches return before a new plan is stored.
    m_gapPlan.reset();
    const protocol::Library* library = m_screen.library().get();
    LibraryDragScene scene;
    scene.payload = *m_payload;
    scene.pointer = pointer;
    scene.trash = windowRectOf(m_trash);
    for (const auto& [id, widget] : m_crumbs)
        scene.crumbs.push_back({id, windowRectOf(widget)});
    // Avatars that refuse drops are passed on too, with their flag, and the resolver decides what
    // that means.
    for (const auto& [userId, entry] : registry().entries())
        scene.avatars.push_back({userId, windowRectOf(entry.key), entry.acceptsDrop()});
    const ui::RowGeometryRegistry& anchors = m_screen.folderAnchors();
    for (const auto& [id, rect] : m_snapshot) {
        // A folder that left the library during the drag is not found and counts as unlocked here;
        // moveWouldSend looks it up again and refuses it.
        const auto folder = LibraryScreen::folderById(library, id);
        const auto live = m_liveRects.find(id);
        scene.folders.push_back({.id = id,
                                 .live = anchors.rectFor(QString::fromStdString(id)),
                                 .snapshot = rect,
                                 .previous = live == m_liveRects.end() ? std::nullopt : std::optional(live->second),
                                 .locked = folder && folder->lockedSource().has_value()});
    }
    // How far the list moved since the snapshot: a start at 120 and a present offset of 200 give
    // 80.
    scene.scrolledBy = currentScroll() - m_snapshotOffset;
    if (m_payload->isFolder()) {
        // Worked out once per drag, as what must be added to the pointer to reach the tile's
        // centre. A centre of (100, 80) pressed at (90, 95) gives (10, -15). Without a start
        // rectangle or a press, zero is used.
        if (!m_hitOffset && m_dragStartRect && m_pointerDownAt)
            m_hitOffset = m_dragStartRect->center() - *m_pointerDownAt;
        scene.hitOffset = m_hitOffset.value_or(QPointF());
        // Every row seen now is the previous look of the next step.
        for (const LibraryDragScene::Folder& folder : scene.folders)
            if (folder.live)
                m_liveRects[folder.id] = *folder.live;
    }
    // The core armed by an earlier step is fed back in, so the resolver can take its own last
    // answer into account.
    scene.armedCore = m_armedCore;
    scene.direction = m_screen.layoutDirection();
    const LibraryDragResolution found = resolveLibraryDragTarget(scene);

    // A chip or avatar hit ends the step early: the gap plan stays empty and m_armedCore keeps its
    // earlier value.
    if (found.over == LibraryDragResolution::Over::chip) {
        setChip(found.target);
        setFolderTarget(std::nullopt, pointer);
        setArmedAvatar(std::nullopt);
        m_target = found.target;
        return;
    }
    setChip(std::nullopt);
    if (found.over == LibraryDragResolution::Over::avatar) {
        // The target and its id are read unchecked, so the resolver must supply both for an
        // avatar.
        setArmedAvatar(QString::fromStdString(*found.target->id));
        setFolderTarget(std::nullopt, pointer);
        m_target = found.target;
        return;
    }
    setArmedAvatar(std::nullopt);
    m_gapPlan = found.gap;
    // Cores are tracked for folder drags only, and the log gets a line when the core changes, not
    // at every move.
    if (m_payload->isFolder() && found.core != m_armedCore) {
        dragLog(QStringLiteral("core-arm ") + (found.core ? QString::fromStdString(*found.core) : QStringLiteral("(none)")));
        m_armedCore = found.core;
    }
    // Outside every target m_target is emptied, so a release here sends nothing even if a gap plan
    // is present.
    if (found.over != LibraryDragResolution::Over::folder) {
        setFolderTarget(std::nullopt, pointer);
        m_target.reset();
        return;
    }
    setFolderTarget(found.target->id, pointer);
    m_target = found.target;
}

// Acts on changes only, so a pointer moving within one folder neither fills the log nor sets the
// signal again. setChip and setArmedAvatar keep the same rule.
void LibraryDragEngine::setFolderTarget(const std::optional<std::string>& id, QPointF pointer)
{
    auto& signal = m_screen.folderTargetSignal();
    if (signal.value() == id)
        return;
    if (id)
        dragLog(QStringLiteral("folder-target arm %1 pointer=%2").arg(QString::fromStdString(*id), dragPointText(pointer)));
    else
        dragLog(QStringLiteral("folder-target disarm"));
    signal.set(id);
}

void LibraryDragEngine::setChip(const std::optional<LibraryMoveTarget>& target)
{
    if (m_chipTarget.value() == target)
        return;
    dragLog(target ? QStringLiteral("chip-target arm ") + target->describe() : QStringLiteral("chip-target disarm"));
    m_chipTarget.set(target);
}

void LibraryDragEngine::setArmedAvatar(const std::optional<QString>& userId)
{
    if (registry().armedUserId() == userId)
        return;
    dragLog(userId ? QStringLiteral("avatar-target arm ") + *userId : QStringLiteral("avatar-target disarm"));
    registry().setArmedUserId(userId);
}

// Leaves m_payload and m_target alone: finish still needs the target after this call, and
// beginReorderDrag has just set the payload.
void LibraryDragEngine::clearFolderDragTarget()
{
    m_screen.folderTargetSignal().set(std::nullopt);
    m_chipTarget.set(std::nullopt);
    m_snapshot.clear();
    m_liveRects.clear();
    m_snapshotView.clear();
    m_armedCore.reset();
    m_dragStartRect.reset();
    m_hitOffset.reset();
    m_gapPlan.reset();
    registry().setArmedUserId(std::nullopt);
}

// Clears the armed user although clearFolderDragTarget does so too, because the destructor calls
// this method alone.
void LibraryDragEngine::endAvatarDropSignals()
{
    registry().setDragActive(false);
    registry().setArmedUserId(std::nullopt);
}

// ---- release ----

bool LibraryDragEngine::consumeReorderMoveIfTargeted(const LibraryDragPayload& payload)
{
    // The result tells whether a target was held at the release, not whether the move was sent:
    // perform may still decline it.
    dragLog(QStringLiteral("consume %1 target=%2").arg(payload.describe(), m_target ? m_target->describe() : QStringLiteral("(none)")));
    return finish(payload);
}

// Lets the drag end by itself if no release consumes it within the delay. After an earlier finish
// the payload is empty and the callback returns.
void LibraryDragEngine::scheduleEndReorderDrag()
{
    const QPointer<LibraryDragEngine> guard(this);
    m_endTimer = m_screen.inputs().playlists.scheduler.singleShot(kScheduledDragEnd, [guard] {
        if (!guard || !guard->m_screen.canUseRef() || !guard->m_payload)
            return;
        // A copy is needed because finish resets m_payload while it still reads its argument.
        const LibraryDragPayload payload = *guard->m_payload;
        guard->finish(payload);
    });
}

bool LibraryDragEngine::finish(const LibraryDragPayload& payload)
{
    clearFolderDragTarget();
    endAvatarDropSignals();
    // Read before the two members are emptied. It separates a real end from a repeated call, which
    // returns without emitting anything.
    const bool held = m_payload || m_target;
    // Taking the target out means a second finish cannot send the same move again.
    const std::optional<LibraryMoveTarget> target = std::exchange(m_target, std::nullopt);
    // The scheduled end's timer stays (this may run inside it); a new drag replaces it.
    m_payload.reset();
    if (!held)
        return false;
    // The item is hidden only for a move that would be sent; otherwise it would vanish from the
    // view with nothing under way.
    if (target && moveWouldSend(payload, *target)) {
        // Two levels of absence: the outer one means the payload is not a known folder, the inner
        // one that the folder has no parent.
        std::optional<std::optional<std::string>> parent;
        if (const auto folder = LibraryScreen::folderById(m_screen.library().get(), payload.id); folder && payload.isFolder())
            parent = folder->parentId();
        if (moveHidesPayload(payload, *target, m_screen.folderId(), parent))
            m_screen.setHiddenItemId(payload.id);
    }
    // Emitted for a drag without a target as well, and before the move starts, so listeners see
    // the drag as over.
    emit dragChanged();
    if (!target)
        return false;
    perform(payload, *target);
    return true;
}

bool LibraryDragEngine::dragReleasedInsideSection(bool folders)
{
    // The last pointer is a window position, so the viewport and header tops are given in window
    // terms too. With no visible view they stay absent, and the shared rule decides from what is
    // there.
    LibraryReleaseScene scene{.pointer = m_lastPointer};
    if (m_view && m_view->viewport()->isVisible()) {
        const QWidget* port = m_view->viewport();
        scene.viewport = QRectF(QPointF(port->mapTo(port->window(), QPoint(0, 0))), QSizeF(port->size()));
        scene.foldersHeaderTop = m_view->headerWindowTop(LibraryBrowseView::Section::folders);
        scene.songsHeaderTop = m_view->headerWindowTop(LibraryBrowseView::Section::songs);
    }
    const bool inside = screens::dragReleasedInsideSection(scene, folders);
    if (scene.pointer && scene.viewport) {
        const QRectF v = *scene.viewport;
        dragLog(QStringLiteral("release pos=%1 viewport=%2-%3 inside=%4")
                    .arg(dragPointText(*scene.pointer), dragPointText(v.topLeft()), dragPointText(v.bottomRight()),
                         inside ? QStringLiteral("true") : QStringLiteral("false")));
    }
    return inside;
}

// ---- carrying out a target ----

bool LibraryDragEngine::moveWouldSend(const LibraryDragPayload& payload, const LibraryMoveTarget& target) const
{
    // Asked twice per release, by finish before hiding the item and by perform before sending. The
    // library may have changed during the drag, so the item and the target folder are looked up
    // afresh.
    const protocol::Library* library = m_screen.library().get();
    if (!library || !m_screen.actions().hasService())
        return false;
    const bool itemThere = payload.isFolder() ? LibraryScreen::folderById(library, payload.id) != nullptr
                                              : dragTrackIn(library, payload.id) != nullptr;
    if (!itemThere)
        return false;
    switch (target.kind) {
    case LibraryMoveTarget::Kind::intoFolder: {
        const auto folder = LibraryScreen::folderById(library, target.id);
        if (!target.id || !folder || folder->lockedSource())
            return false;
        // A folder is refused on itself, a song on the folder now open: with folder A open, a song
        // dropped on A sends nothing.
        return payload.isFolder() ? payload.id != *target.id : target.id != m_screen.folderId();
    }
    case LibraryMoveTarget::Kind::toAncestor: {
        // An absent id names no folder, so there is no lock to check and the target stands.
        if (target.id) {
            const auto folder = LibraryScreen::folderById(library, target.id);
            if (!folder || folder->lockedSource())
                return false;
        }
        return !(payload.isFolder() && target.id == payload.id);
    }
    // These need only the item itself; copyToUser makes its own further checks.
    case LibraryMoveTarget::Kind::trash:
    case LibraryMoveTarget::Kind::copyToUser:
        return true;
    }
    return false;
}

void LibraryDragEngine::perform(const LibraryDragPayload& payload, const LibraryMoveTarget& target)
{
    // Checked again because finish may have rebuilt the screen and has emitted dragChanged since
    // its own check.
    if (!m_screen.actions().hasService() || !moveWouldSend(payload, target))
        return;
    const protocol::Ptr<protocol::Library> library = m_screen.library();
    LibraryActions& actions = m_screen.actions();
    switch (target.kind) {
    case LibraryMoveTarget::Kind::intoFolder: {
        const auto folder = LibraryScreen::folderById(library.get(), target.id);
        // The moves run detached, so perform returns before they are done.
        if (payload.isFolder())
            startDetached(actions.moveFolderInto(payload.id, folder), QStringLiteral("drag folder into folder"));
        else
            startDetached(actions.moveTrackInto(payload.id, folder), QStringLiteral("drag song into folder"));
        return;
    }
    case LibraryMoveTarget::Kind::toAncestor:
        if (payload.isFolder())
            startDetached(actions.moveFolderToAncestor(payload.id, target.id), QStringLiteral("drag folder up"));
        else
            startDetached(actions.moveTrackToAncestor(payload.id, target.id), QStringLiteral("drag song up"));
        return;
    case LibraryMoveTarget::Kind::trash:
        if (payload.isFolder())
            startDetached(m_screen.deleteFolder(LibraryScreen::folderById(library.get(), payload.id)), QStringLiteral("drag folder to trash"));
        else
            startDetached(m_screen.deleteTrack(dragTrackIn(library.get(), payload.id)), QStringLiteral("drag song to trash"));
        return;
    case LibraryMoveTarget::Kind::copyToUser: {
        // After the frame the copied item shows again in its place; the copy asks where it goes.
        const QPointer<LibraryDragEngine> guard(this);
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        QTimer::singleShot(0, this, [guard, payload, userId = *target.id] {
            if (!guard || !guard->m_screen.canUseRef())
                return;
            // Shows the item again only if it is still the hidden one; another item may have been
            // hidden since.
            if (guard->m_screen.hiddenItemId() == payload.id)
                guard->m_screen.setHiddenItemId(std::nullopt);
            startDetached(guard->copyToUser(payload, userId), QStringLiteral("drag copy"));
        });
        return;
    }
    }
}

// The arguments are taken by value because the coroutine outlives its caller's variables. After
// the first wait it uses only locals and the guarded screen, since the engine may be gone.
QCoro::Task<> LibraryDragEngine::copyToUser(LibraryDragPayload payload, std::string userId)
{
    const QPointer<LibraryScreen> screen(&m_screen);
    LibraryActions& actions = m_screen.actions();
    if (!actions.hasService() || !actions.viewedOwnerId())
        co_return;
    const auto& user = m_screen.inputs().rail.connection.value().user();
    // Compared before the first wait, while the reference into the connection's value is fresh.
    const bool self = user && user->id() == userId;
    std::optional<LibraryActions::FolderList> folders = co_await actions.copyDestinationFolders(userId);
    if (!screen || !screen->canUseRef() || !folders)
        co_return;
    std::optional<std::string> excluding;
    // Within the user's own library the copied folder is kept out of the picker, so it cannot be
    // chosen as its own destination.
    if (self && payload.isFolder())
        excluding = payload.id;
    const std::optional<PickResult> picked = co_await showDestinationFolderPicker(screen, std::move(*folders), excluding);
    if (!screen || !picked)
        co_return;
    QString label = l10n::LibraryDragTexts::yourLibrary();
    if (!self) {
        const std::optional<std::string> name = screen->memberDisplayName(userId);
        label = name ? l10n::LibraryDragTexts::memberLibrary(QString::fromStdString(*name)) : l10n::LibraryDragTexts::theirLibrary();
    }
    const std::optional<std::int64_t> copied = co_await screen->actions().copyItem(
        picked->folderId, userId, payload.id, payload.isFolder() ? CopyItem::Kind::folder : CopyItem::Kind::song);
    // No result ends quietly here. A result of zero is still an answer, and is reported as already
    // being in that library.
    if (!screen || !screen->canUseRef() || !copied)
        co_return;
    ui::SnackBarOptions success;
    success.tone = ui::AppToast::success;
    ui::showAppSnackBar(screen, *copied != 0 ? l10n::LibraryDragTexts::copiedTo(label) : l10n::LibraryDragTexts::alreadyIn(label),
                        success);
}

// ---- copies from the menus ----

bool LibraryDragEngine::takesCopies() const
{
    // Uses the same test as chooseCopyDestination, so true means its menu would have at least one
    // entry.
    const auto& entries = registry().entries();
    return std::any_of(entries.begin(), entries.end(), [](const auto& entry) { return entry.second.key && entry.second.acceptsDrop(); });
}

QCoro::Task<> LibraryDragEngine::chooseCopyDestination(LibraryDragPayload payload, QPointer<QWidget> context, QRectF anchor)
{
    const QPointer<LibraryDragEngine> guard(this);
    QList<ui::AppMenuItem> items;
    for (const auto& [userId, entry] : registry().entries()) {
        if (!entry.key || !entry.acceptsDrop())
            continue;
        ui::AppMenuItem item;
        if (entry.isSelf) {
            item.label = l10n::LibraryDragTexts::yourLibraryEntry();
        } else {
            const std::optional<std::string> name = m_screen.memberDisplayName(userId.toStdString());
            item.label = name ? QString::fromStdString(*name) : l10n::LibraryDragTexts::membersLibraryEntry();
        }
        // The user id travels through the menu as the item's value, so the choice does not depend
        // on the label, which may be the same for two unnamed members.
        item.value = userId;
        item.icon = entry.isSelf ? ui::icons::kLibraryMusic : ui::icons::kPerson;
        items.append(item);
    }
    if (items.isEmpty())
        co_return;
    // The widget that asked may already be gone; the screen then serves as the menu's origin.
    QWidget* from = context ? context.data() : static_cast<QWidget*>(&m_screen);
    const std::optional<QVariant> chosen = co_await ui::showAppMenuAt(from, anchor.toAlignedRect(), std::move(items));
    // The guard comes first because m_screen is reached through the engine itself.
    if (!guard || !chosen || !m_screen.canUseRef())
        co_return;
    const std::string userId = chosen->toString().toStdString();
    dragLog(QStringLiteral("copy %1 to %2 from the menu").arg(payload.describe(), chosen->toString()));
    co_await copyToUser(std::move(payload), userId);
}

// ---- tile size gestures ----

bool LibraryDragEngine::wheelZoom(int angleDeltaY)
{
    // The time of the last step goes into tileZoomStep along with the wheel angle. True is
    // returned on every path, so a turn that yields no step still counts as handled.
    const std::int64_t now = m_screen.inputs().playlists.scheduler.clock().now().count();
    const std::optional<int> step = tileZoomStep(now, m_lastZoomStepAt, angleDeltaY);
    if (!step)
        return true;
    // Stamped only when a step is granted, so refused turns do not push the next one back.
    m_lastZoomStepAt = now;
    if (LibraryTileSizeNotifier* size = m_screen.inputs().tileSize)
        size->step(*step);
    return true;
}

void LibraryDragEngine::pinchBegin()
{
    if (LibraryTileSizeNotifier* size = m_screen.inputs().tileSize)
        m_pinchBase = size->value();
}

// The scale counts from the start of the pinch, not from the last update: a base of 160 gives 200
// at 1.25 and then 240 at 1.5, not 300.
void LibraryDragEngine::pinchUpdate(double scale)
{
    LibraryTileSizeNotifier* size = m_screen.inputs().tileSize;
    if (size && m_pinchBase)
        size->setContinuous(*m_pinchBase * scale);
}

// Saves once at the end instead of at each update. An end without a stored base is ignored.
void LibraryDragEngine::pinchEnd()
{
    if (!m_pinchBase)
        return;
    m_pinchBase.reset();
    if (LibraryTileSizeNotifier* size = m_screen.inputs().tileSize)
        size->persist();
}

// ---- the cover flying to the queue ----

void LibraryDragEngine::flyToQueue(const std::string& folderId, const std::optional<QRectF>& start)
{
    // The flight is dropped without a start rectangle and in the phone and medium window classes.
    const ui::WindowClass kind = ui::AppLayout::of(&m_screen).windowClass;
    if (!start || kind == ui::WindowClass::phone || kind == ui::WindowClass::medium)
        return;
    QueuePanelAnchor* anchor = m_screen.inputs().queuePanel;
    auto* panel = anchor ? qobject_cast<QWidget*>(anchor->panel()) : nullptr;
    const std::optional<QRectF> panelRect = windowRectOf(panel);
    QWidget* window = m_screen.window();
    // The ghost moves in this window's coordinates, so a panel in another window cannot be its
    // destination.
    if (!panelRect || !window || panel->window() != window)
        return;
    // Aims at the middle of the panel, 64 below its top: a panel at x 900, 300 wide with its top
    // at 50, gives (1050, 114).
    const QPointF destination(panelRect->center().x(), panelRect->top() + 64);
    // The start arrives in screen coordinates and is mapped into the window; its size is kept.
    const QRectF from(QPointF(window->mapFromGlobal(start->topLeft().toPoint())), start->size());
    const auto art = ui::folderArtIndex(m_screen.inputs().actions.library.value());
    const auto folder = LibraryScreen::folderById(m_screen.library().get(), folderId);
    const QString id = QString::fromStdString(folderId);
    // Uses the folder's entry in the art index if it has one, else art derived from its name,
    // which is empty for a folder no longer in the library.
    const ui::FolderArtSpec spec =
        (art ? art->specFor(id) : std::nullopt).value_or(ui::FolderArtSpec::fromName(folder ? QString::fromStdString(folder->name()) : QString()));
    auto* ghost = new FolderFlyGhost(from, destination, spec, m_screen.inputs().playlists.animations, window);
    // Pointers to ghosts that have gone are removed before the new one is added, so the list does
    // not grow with each flight.
    m_ghosts.erase(std::remove(m_ghosts.begin(), m_ghosts.end(), nullptr), m_ghosts.end());
    m_ghosts.emplace_back(ghost);
    ghost->start();
}

// Null pointers can stay in the list until the next flight, so the live ones are counted instead
// of taking its size.
int LibraryDragEngine::flyingGhosts() const
{
    return int(std::count_if(m_ghosts.begin(), m_ghosts.end(), [](const QPointer<QWidget>& g) { return !g.isNull(); }));
}

} // namespace fc::screens
