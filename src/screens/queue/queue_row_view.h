#pragma once
// One timeline position as a widget, and the factory the panel makes its rows with. The panel hands
// each row a QueueRowInput (the entry, its plan, the row layout, its enter/exit value and the item
// actions); the row sizes nothing itself: the panel asks the factory for the position's natural
// height, and the list gives the row that height scaled by the enter/exit value (the row keeps its
// content at the natural height, so it is revealed from its top edge).
//
// The plain row here is the stand-in the panel starts with: a title, the adder, the length, the
// actions and a drag handle, inside the group frames of its position. Richer song and break rows
// replace it by giving the panel another QueueRowFactory.

#include "protocol/room.h"
#include "screens/queue/group_frame_rules.h"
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

QueueRowFactory plainQueueRowFactory();

inline constexpr double kPlainSongRowHeight = 60;
inline constexpr double kPlainBreakRowHeight = 48;
// The group frames' header handlers of the frame at `frame` of `input.plan`, from the row's actions.
class GroupFrameDecor;
struct GroupHeaderHandlers;
GroupHeaderHandlers groupHeaderHandlers(const QueueRowInput& input, std::size_t frame);

// The plain row (exposed for tests and as a base to compare against).
class PlainQueueRow final : public QueueRowView {
    Q_OBJECT
public:
    explicit PlainQueueRow(QWidget* parent = nullptr);
    ~PlainQueueRow() override;
    void setRow(const QueueRowInput& input) override;
    QRectF dragHandleRect() const override;

    static double naturalHeight(const QueueRowPlan& plan, const protocol::QueueItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class IconButton;
    void rebuild();
    void applyColors();
    void place();
    QRectF bodyRect() const;

    QueueRowInput m_in;
    bool m_hasInput = false;
    double m_opacityValue = 1; // the enter/exit value times the dimming; parts read it as they paint
    bool m_pressed = false;
    bool m_hovered = false;
    // The texts are drawn by the row (plain text, faded with the row's opacity).
    QString m_title, m_subtitle, m_length;
    std::unique_ptr<GroupFrameDecor> m_frames;
    QRectF m_titleRect, m_subtitleRect, m_lengthRect;
    IconButton* m_playNext;
    IconButton* m_reroll;
    IconButton* m_settings;
    IconButton* m_remove;
    QWidget* m_handle;
};

} // namespace fc::screens
