#pragma once
// QueuePanel: the room's play queue, a timeline of every entry of the current room in queue order,
// which members reorder by dragging, start, move to play next, draw again and remove. The room
// workspace builds it on the phone's queue tab, in the desktop room view (with onOpenWorkspace) and
// in the desktop queue workspace (workspaceMode, with onCloseWorkspace).
//
// The panel never changes the queue itself: every change goes through its own QueueActions (the
// only local change is QueueActions::reorder's optimistic move) or the connection's commands. It
// owns, for its lifetime, its QueueActions, its desktop drop controller, its row geometry registry,
// its timeline list and the enter/exit values of the rows, and it attaches itself to the
// QueuePanelAnchor while shown.
//
// Its bookkeeping hears only two narrow values of the room: the active id and the queue's ids
// joined in order. Rows read the playback position in whole seconds only, and only where they draw
// a collapsed group's progress.
//
// The panel itself follows the playing entry (QueueFollow), takes dropped and picked files
// (QueueFileDrops) and fills its header, floating actions, upload chip and error line
// (queue_header.h, queue_drop.h). Pieces built elsewhere plug into its slots (slot()), each an
// empty container with a vertical layout that the panel shows, hides and places by the queue area's
// rule (areaPlan()); the rows come from a QueueRowFactory (setRowFactory) and further actions
// through setHooks.

#include "actions/queue_actions.h"
#include "audio/engine/player_state.h"
#include "screens/queue/groups/group_frame_rules.h"
#include "screens/queue/queue_item_transition.h"
#include "screens/queue/queue_row_view.h"
#include "screens/queue/queue_timeline_model.h"
#include "state/navigation_signals.h"
#include "state/value_holder.h"
#include "ui/dragdrop/os_drop_controller.h"
#include "ui/dragdrop/reorderable_list.h"
#include "ui/dragdrop/row_geometry.h"
#include "ui/layout/app_layout.h"
#include "ui/pickers/library_source_picker.h"
#include "ui/theme/motion.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {
class FilePicker;
}

namespace fc::screens {

class PinnedGroupHeaderView;
class PinnedGroupShadow;
class QueueFileDrops;
class QueueFollow;
class QueuePanelHeader;
class TimelineActions;

enum class QueuePanelSlot {
    header,          // above the timeline, full width (the playlist header)
    guidance,        // below the header, only while the queue has entries
    pinnedHeader,    // over the top edge of the timeline, full width (the pinned group header)
    floatingActions, // over the timeline's bottom-right corner, 12 px in (60 px from the bottom while uploading)
    uploadChip,      // over the panel, 8 px from its right and bottom edges
    errorLine,       // below the timeline (the upload error line)
    emptyView,       // in place of the timeline while the queue is empty (getting started, or the empty queue)
    sidePanel,       // beside the timeline in a wide workspace (330 or 380 px)
};

// Set by the creator; a change needs a new panel.
struct QueuePanelFields {
    bool workspaceMode = false;
    std::function<void()> onOpenWorkspace = {};
    std::function<void()> onCloseWorkspace = {};
};

// Actions built by later pieces; empty ones are not offered.
struct QueuePanelHooks {
    // The entry's settings sheet (songs).
    std::function<void(const protocol::QueueItem&)> editSettings = {};
    // The break settings sheet (breaks).
    std::function<void(const protocol::QueueItem&)> editBreak = {};
    // Brings an entry into view (the play-next notice's "Show"); by default the list scrolls
    // to the row.
    std::function<void(const std::string& itemId)> revealItem = {};
    // Files released over the panel, in place of the panel's own drop handling (QueueFileDrops).
    std::function<void(const ui::OsDropRelease&, const QList<DropItem>&)> onOsDrop = {};
    // The active item changed (after the panel's own follow scrolling has heard it).
    std::function<void(const std::optional<std::string>& activeId)> onActiveItemChanged = {};
    // The round settings sheet of a round in the queue (the "Round settings" button of its frame and
    // of the pinned header); without it that button is not offered.
    std::function<void(const std::string& roundInstanceId)> openRoundSettings = {};
};

class QueuePanel final : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the panel.
    struct Services {
        // The room, session, commands, REST services and scheduler the panel's QueueActions reads.
        QueueActionInputs actions;
        const ValueHolder<QString>& serverUrl;
        const ValueHolder<audio::PlayerState>& player;
        QueuePanelAnchor& anchor;
        ui::AnimationDriver& animations;
        // Whether a mouse-like pointer is connected; sampled once when the panel is made.
        std::function<bool()> hasHoverPointer = ui::hasHoverPointer;
        // The system's file picker (none: the pick actions do nothing).
        ui::FilePicker* filePicker = nullptr;
        // What the add-song browser reads (none: it does nothing).
        std::optional<ui::LibrarySourcePickerInputs> sourcePicker = std::nullopt;
    };

    using Fields = QueuePanelFields;
    using Hooks = QueuePanelHooks;

    QueuePanel(Services services, Fields fields = {}, QWidget* parent = nullptr);
    ~QueuePanel() override;

    const Fields& fields() const { return m_fields; }
    QWidget* slot(QueuePanelSlot slot) const;
    // Puts `content` into a slot in place of what it held (the empty view's plain title included),
    // which is deleted; null empties the slot.
    void setSlotContent(QueuePanelSlot slot, QWidget* content);
    void setHooks(Hooks hooks);
    // The rows' widgets and heights; the song and break rows of queue_entry_row.h (without the
    // user's library and playlists) until others are given.
    void setRowFactory(QueueRowFactory factory);
    // Whether rows that leave the view serve the rows that come into it (on); off, each row that
    // comes into view is made anew (what the reuse saves can then be measured).
    void setRowReuse(bool on);

    QueueActions& actions() { return *m_actions; }
    ui::OsDropController& dropController() { return m_drops; }
    ui::RowGeometryRegistry& rowGeometry() { return m_geometry; }
    ui::ReorderableList* list() const { return m_list; }
    QueueItemTransitions& transitions() { return m_transitions; }
    const QueueRowBook& rowBook() const { return m_book; }
    const QueueAreaPlan& areaPlan() const { return m_area; }
    // The snapshot of the last build (an empty queue without a room).
    std::shared_ptr<const QueueTimelineData> data() const { return m_data; }
    const QueueRowPlan* rowPlan(int index) const;
    bool hasMouse() const { return m_hasMouse; }
    bool follow() const { return m_follow; }
    void setFollow(bool follow);
    bool reordering() const { return m_reordering; }
    // The active entry's position in whole seconds (ms).
    std::int64_t activePositionMs() const { return m_positionSec.value(); }
    // The same value as a holder, changing once a second at most.
    const ValueHolder<std::int64_t>& activePosition() const { return m_positionSec; }

    // Collapsed groups (toggled by the group frames and the pinned header), by instance id, for the
    // panel's life.
    const CollapsedGroups& collapsed() const { return m_collapsed; }
    void toggleCollapsed(GroupKind kind, const std::string& id);

    // Whole groups. Removal asks first ("Remove this round?", …) when 2 or more of the group's songs
    // are still to play, and sends nothing when the answer is not "Remove" or the panel has gone by
    // then; with fewer it goes at once; without a room nothing happens.
    void removeGroup(GroupKind kind, const std::string& id);
    void reshuffleRound(const std::string& roundInstanceId);
    // The social's stop sheet.
    void openSocialOptions(const std::string& socialInstanceId);

    // The pinned group header: the group whose header stays over the list's top edge, resolved at
    // most once per frame after layout (scrolls, drop hovers, rebuilds).
    const std::optional<PinnedGroup>& pinnedGroup() const { return m_pinned; }
    double pinnedHeaderHeight() const;
    PinnedGroupHeaderView* pinnedHeader() const { return m_pinnedView; }
    void schedulePinnedHeaderRecompute();
    // How many times the pinned value was replaced (a new group, or a push that moved it).
    int pinnedChanges() const { return m_pinnedChanges; }

    // Item actions. A command that cannot go out (a dropped session holding its room) changes
    // nothing and says so with the not-saved notice.
    void startHere(const protocol::QueueItem& item);
    // False when the entry already plays next or is gone (then no notice shows), or when the move
    // could not go out.
    bool playNext(const protocol::QueueItem& item);
    void removeItem(const protocol::QueueItem& item);
    void startExit(const QString& itemId);
    void reroll(const protocol::QueueItem& item);

    // Following the playing entry, dropped and picked files, the header and the floating actions
    // (each made with the panel and living as long as it).
    const Services& services() const { return m_in; }
    QueueFollow& following() const { return *m_following; }
    QueueFileDrops& fileDrops() const { return *m_fileDrops; }
    QueuePanelHeader* header() const { return m_header; }
    TimelineActions* timelineActions() const { return m_timelineActions; }

signals:
    // The queue area's plan changed (slots shown, hidden or moved).
    void areaPlanChanged();
    // The pinned group changed, or its push offset moved by more than half a pixel.
    void pinnedGroupChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Delegate;
    class Area;

    void rebuild();
    void computePlans();
    void onQueueIdsChanged(const QString& next);
    void onRowExited(const QString& itemId);
    void onPositionChanged();
    void updateArea();
    void placeArea();
    void revealDefault(const std::string& itemId);
    QueueRowInput rowInput(int index) const;
    void onGroupAction(GroupKind kind, const std::string& id, GroupHeaderActionKind action);
    void recomputePinnedGroupHeader();
    void refreshPinnedHeader();
    double textScale() const;

    Services m_in;
    Fields m_fields;
    Hooks m_hooks;
    QueueRowFactory m_factory;
    bool m_rowReuse = true;
    bool m_hasMouse = false;
    bool m_follow = true;
    bool m_reordering = false;
    QString m_dragKey;
    CollapsedGroups m_collapsed;
    QueueRowBook m_book;
    QSet<QString> m_removalSent;

    std::unique_ptr<QueueActions> m_actions;
    ui::OsDropController m_drops;
    ui::RowGeometryRegistry m_geometry;
    QueueItemTransitions m_transitions;
    DerivedValue<std::optional<std::string>> m_activeId;
    DerivedValue<QString> m_joinedIds;
    DerivedValue<std::int64_t> m_positionSec;

    std::shared_ptr<const QueueTimelineData> m_data;
    std::vector<QueueRowPlan> m_plans;
    std::vector<double> m_extents;
    QStringList m_keys;
    QStringList m_ids;
    QString m_keysOf; // the joined ids the keys were made for
    QueueAreaPlan m_area;

    std::unique_ptr<Delegate> m_delegate;
    QWidget* m_column = nullptr;
    Area* m_areaWidget = nullptr;
    ui::ReorderableList* m_list = nullptr;
    QWidget* m_slots[8] = {};

    std::optional<PinnedGroup> m_pinned;
    bool m_pinnedRecomputeScheduled = false;
    int m_pinnedChanges = 0;
    PinnedGroupHeaderView* m_pinnedView = nullptr;
    PinnedGroupShadow* m_pinnedShadow = nullptr;
    QueueFollow* m_following = nullptr;
    QueueFileDrops* m_fileDrops = nullptr;
    QueuePanelHeader* m_header = nullptr;
    TimelineActions* m_timelineActions = nullptr;
    std::optional<std::string> m_seenActiveId;
    void updateTimelineChrome();
};

} // namespace fc::screens
