#pragma once
// LibraryDragEngine: the library screen's in-window drags of a song or a folder. Besides the reorder
// its section performs, a drag may end on a folder (the item moves into it), on a crumb of the path
// (it moves up there), on the trash (it is deleted after the usual question) or on a member's avatar
// (it is copied into that library). The engine follows the pointer of the browse view, resolves the
// target at every move (library_drag_rules), arms the signals the rows, crumbs, trash and avatars
// tint by, steers the folder section's reorder gap, and carries out the target once: on the
// section's reorder callback or, when none comes, 350 ms after the drag ended.
//
// Moves act on the library shown (the own or a member's writable one) and look the item and the
// folder up there; an item is left out of the shown folder after its drop only when its move was
// actually sent. The engine also turns Ctrl+wheel and zoom gestures over the browse view into tile
// sizes, and flies a folder's cover to the queue panel after its songs were queued.

#include "screens/library/browse/library_drag_rules.h"
#include "state/value_holder.h"
#include "util/time/clock.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <qcoro/qcorotask.h>

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace fc::ui {
class LibraryAvatarDropRegistry;
}

namespace fc::screens {

class LibraryBrowseView;
class LibraryScreen;

class LibraryDragEngine final : public QObject {
    Q_OBJECT
public:
    explicit LibraryDragEngine(LibraryScreen& screen);
    ~LibraryDragEngine() override;

    using ChipSignal = SettableHolder<std::optional<LibraryMoveTarget>>;

    // ---- the pointer over the browse view (window coordinates) ----
    void pointerDown(QPointF windowPos);
    // Only while a drag is in flight: remembers the pointer and resolves the target under it.
    void pointerMove(QPointF windowPos);

    // ---- the sections' hooks ----
    // A row's or tile's drag began; ignored while a drag of the same item is in flight.
    void beginReorderDrag(const LibraryDragPayload& payload);
    // First in every reorder callback: true when a target was carried out (no reorder then).
    bool consumeReorderMoveIfTargeted(const LibraryDragPayload& payload);
    // Next in the reorder callbacks: false when the release lay outside the section.
    bool dragReleasedInsideSection(bool folders);
    // A row's or tile's drag ended: 350 ms later the drag ends here unless a callback ended it.
    void scheduleEndReorderDrag();
    // The folder sections' gap: held while a folder's centre is armed; the plan of the last step.
    bool reorderGapDeferred() const { return m_payload && m_payload->isFolder() && m_armedCore.has_value(); }
    bool dropConsumedAsMove() const { return m_target.has_value(); }
    const std::optional<ui::LibraryGapPlan>& gapPlan() const { return m_gapPlan; }

    // ---- what is shown ----
    const std::optional<LibraryDragPayload>& payload() const { return m_payload; }
    const std::optional<LibraryMoveTarget>& target() const { return m_target; }
    // The trash or crumb target armed now.
    ChipSignal& chipTarget() { return m_chipTarget; }
    // The trash of the browse view shown, and one crumb per folder id (none: home) ever shown.
    void setTrash(QWidget* trash) { m_trash = trash; }
    void setCrumb(const std::optional<std::string>& folderId, QWidget* crumb);
    // The browse view shown (its viewport and section headers bound a reorder's release).
    void setBrowseView(LibraryBrowseView* view);

    // ---- tile size gestures over the browse view ----
    // Ctrl+wheel: true when the event was claimed (a step taken or too soon for one).
    bool wheelZoom(int angleDeltaY);
    // A zoom gesture: begins with the size now, scales it live, stores it at its end.
    void pinchBegin();
    void pinchUpdate(double scale);
    void pinchEnd();

    // ---- copies from the menus ----
    // Whether an avatar on screen takes copies (the menus then offer "Copy to…").
    bool takesCopies() const;
    // The keyboard's way to a drop on an avatar: a menu of the libraries that take copies (at
    // `anchor`, window coordinates; focus back to `context`, or the screen when it is gone), then
    // the copy as a drop would make it.
    QCoro::Task<> chooseCopyDestination(LibraryDragPayload payload, QPointer<QWidget> context, QRectF anchor);

    // ---- the folder cover flying to the queue panel ----
    // Nothing without a start rectangle (global coordinates), in phone and medium windows, or
    // without a laid-out queue panel. The ghost flies in the window's overlay.
    void flyToQueue(const std::string& folderId, const std::optional<QRectF>& start);
    // The ghosts flying now (tests).
    int flyingGhosts() const;

signals:
    // A drag began or ended (the trash shows while one is in flight).
    void dragChanged();

private:
    void updateTarget(QPointF pointer);
    void snapshotFolderDropRects(const std::optional<std::string>& dragged);
    void clearFolderDragTarget();
    void endAvatarDropSignals();
    void setFolderTarget(const std::optional<std::string>& id, QPointF pointer);
    void setChip(const std::optional<LibraryMoveTarget>& target);
    void setArmedAvatar(const std::optional<QString>& userId);
    // Ends the drag and carries out its target; false when no drag was in flight or no target held.
    bool finish(const LibraryDragPayload& payload);
    // Whether carrying out the target sends a change (the item and folder are in the library shown,
    // the folder takes drops, it is not the item itself).
    bool moveWouldSend(const LibraryDragPayload& payload, const LibraryMoveTarget& target) const;
    void perform(const LibraryDragPayload& payload, const LibraryMoveTarget& target);
    QCoro::Task<> copyToUser(LibraryDragPayload payload, std::string userId);
    double currentScroll() const;
    std::optional<QRectF> windowRectOf(const QWidget* widget) const;
    ui::LibraryAvatarDropRegistry& registry() const;

    LibraryScreen& m_screen;
    std::optional<LibraryDragPayload> m_payload;
    std::optional<LibraryMoveTarget> m_target;
    std::optional<QPointF> m_lastPointer, m_pointerDownAt;
    // The folder rows at drag start, in registration order, and the view whose scroll moves them.
    std::vector<std::pair<std::string, QRectF>> m_snapshot;
    QPointer<LibraryBrowseView> m_snapshotView;
    double m_snapshotOffset = 0;
    ChipSignal m_chipTarget{std::nullopt};
    std::optional<std::string> m_armedCore;
    std::optional<QRectF> m_dragStartRect;
    std::optional<QPointF> m_hitOffset;
    std::map<std::string, QRectF> m_liveRects;
    std::optional<ui::LibraryGapPlan> m_gapPlan;
    std::vector<std::pair<std::optional<std::string>, QPointer<QWidget>>> m_crumbs;
    QPointer<QWidget> m_trash;
    QPointer<LibraryBrowseView> m_view;
    std::unique_ptr<Timer> m_endTimer;
    std::int64_t m_lastZoomStepAt = std::numeric_limits<std::int32_t>::min();
    std::optional<double> m_pinchBase;
    std::vector<QPointer<QWidget>> m_ghosts;
};

} // namespace fc::screens
