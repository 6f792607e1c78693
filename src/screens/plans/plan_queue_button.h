#pragma once
// The plan editors' "Add to queue" button. It only chooses how the plan starts; the editor's own
// start operation (its queue action) does the rest.
//  - With a queue action, "After this song" allowed and an anchor in the room (the active song is
//    still in the queue): an outlined button with a drop-down arrow that opens a two-entry menu,
//    "After this song" (afterCurrent) and "At the end of the queue" (end).
//  - Otherwise: a plain outlined button that queues at the end; disabled without a queue action.
// It watches the room only while it may offer "After this song", and changes form only when the
// anchor comes or goes.

#include "protocol/room.h"
#include "state/value_holder.h"
#include "util/plans/plan_launch_rules.h"

#include <QMetaObject>
#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <functional>

namespace fc::screens {

enum class PlanQueueButtonForm { menu, plain, disabled };

// The form the button takes.
PlanQueueButtonForm planQueueButtonForm(bool hasQueueAction, bool offerAfter, bool hasAnchor);

class PlanQueueButton final : public QPushButton {
    Q_OBJECT
public:
    using RoomHolder = ValueHolder<protocol::Ptr<protocol::Room>>;
    // Starts the plan in the given mode; empty when the plan cannot start now.
    using QueueAction = std::function<void(PlanStartMode)>;

    // `room` must outlive the button.
    PlanQueueButton(const RoomHolder& room, QueueAction queueAction, bool offerAfter, QWidget* parent = nullptr);

    void setQueueAction(QueueAction queueAction);
    void setOfferAfter(bool offerAfter);

    PlanQueueButtonForm form() const { return m_form; }
    bool menuOpen() const { return m_menuOpen; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool watchesRoom() const { return m_queueAction && m_offerAfter; }
    bool roomHasAnchor() const;
    // Follows the room while it may offer "After this song", and takes the form the inputs give.
    void refresh();
    void applyForm(PlanQueueButtonForm form);
    void pressed();
    QCoro::Task<> openMenu();

    const RoomHolder& m_room;
    QueueAction m_queueAction;
    bool m_offerAfter;
    PlanQueueButtonForm m_form = PlanQueueButtonForm::disabled;
    bool m_formSet = false;
    bool m_menuOpen = false;
    QMetaObject::Connection m_watch;
};

} // namespace fc::screens
