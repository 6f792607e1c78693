#pragma once
// One timeline position as a widget, and the factory the panel makes its rows with. The panel hands
// each row a QueueRowInput (the entry, its plan, the row layout, its enter/exit value and the item
// actions); the row sizes nothing itself: the panel asks the factory for the position's natural
// height, and the list gives the row that height scaled by the enter/exit value (the row keeps its
// content at the natural height, so it is revealed from its top edge).
//
// The song and break rows users see are queue_entry_row.h's; the panel starts with them.

#include "protocol/room.h"
#include "screens/queue/groups/group_frame_rules.h"
#include "screens/queue/queue_timeline_model.h"
#include "ui/layout/app_layout.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPainter;
class QPixmap;

namespace fc::ui {
struct AppTheme;
}


namespace fc::screens {

// The item actions of one position; an empty function means the action is not offered.
struct QueueRowActions {
    std::function<void()> onStartHere;
    std::function<void()> onRemove;
    std::function<void()> onPlayNext;
    std::function<void()> onReroll;
    // The entry's settings: the song settings for a song, the break settings for a break.
    std::function<void()> onEditSettings;
    // The controls of the group frames around the position: a header's toggle and its buttons.
    std::function<void(GroupKind kind, const std::string& id)> onToggleGroup = {};
    std::function<void(GroupKind kind, const std::string& id, GroupHeaderActionKind action)> onGroupAction = {};
};

struct QueueRowInput {
    int index = 0;
    protocol::Ptr<protocol::QueueItem> item;
    QueueRowPlan plan;
    ui::QueueRowLayout layout;
    QString serverBase;
    // The room's defaults (break music and fades); null without a room.
    protocol::Ptr<protocol::QueueDefaults> defaults;
    double transition = 1; // the enter/exit value, 0..1
    QueueRowActions actions;
};

// A row widget of the timeline.
class QueueRowView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The position's data changed (or was laid out again); a row redraws only what differs.
    virtual void setRow(const QueueRowInput& input) = 0;
    // The row left the view and waits to serve another position (the list reuses rows): it drops all
    // of the one it showed (swipe, hover, presses, timers, animations, its cover), so that the next
    // setRow shows its position as a row just made would, even the same one again. The list never
    // hands on a row that holds the focus.
    virtual void forgetRow() = 0;
    // Where a press starts a reorder drag, in the row's coordinates; empty: nowhere.
    virtual QRectF dragHandleRect() const = 0;
};

struct QueueRowFactory {
    // The natural height of a position (0 for a hidden one), before the enter/exit value.
    std::function<double(const QueueRowPlan& plan, const protocol::QueueItem& item, const ui::QueueRowLayout& layout)> extent;
    std::function<QueueRowView*(QWidget* parent)> make;
    // The look of a dragged row, from the picture of its widget taken when it was lifted and the
    // drag animation's value; empty: the list's own (the picture over a shadow).
    std::function<void(QPainter& painter, const QRectF& rect, const QPixmap& picture, double lift)> paintProxy = {};
};

// The group frames' header handlers of the frame at `frame` of `input.plan`, from the row's actions.
class GroupFrameDecor;
struct GroupHeaderHandlers;
GroupHeaderHandlers groupHeaderHandlers(const QueueRowInput& input, std::size_t frame);

} // namespace fc::screens
