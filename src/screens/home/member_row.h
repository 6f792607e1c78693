#pragma once
// One member of the room as a row of the room pane and of the members dialog.

#include "screens/home/room_pane_inputs.h"
#include "screens/home/room_pane_rules.h"
#include "screens/home/room_parts.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;

namespace fc::screens {

// One member of the room: device icon, title, subtitle, badges, and the member menu (copy details,
// play audio on that device, disconnect or remove). `inDialog`: a row of the members dialog, which
// closes the dialog once a hand-off from it went out. The row follows the room's live member list
// and the own connection id for its labels; setMember changes the member it shows.
class MemberRow final : public QWidget {
    Q_OBJECT
public:
    MemberRow(RoomPaneInputs inputs, protocol::Ptr<protocol::Member> member, bool inDialog, QWidget* parent = nullptr);

    void setMember(protocol::Ptr<protocol::Member> member);
    const protocol::Ptr<protocol::Member>& member() const { return m_member; }
    const MemberRowModel& model() const { return m_model; }
    // The trailing menu button ("Member actions").
    QWidget* menuButton() const { return m_menuButton; }
    // Opens the member menu; completes once the chosen entry's action has run (or nothing was chosen).
    QCoro::Task<> openMenu();
    // Runs one entry of the member menu.
    QCoro::Task<> runAction(MemberAction action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    RoomPaneInputs m_in;
    protocol::Ptr<protocol::Member> m_member;
    bool m_inDialog;
    MemberRowModel m_model;
    bool m_built = false;
    // A change arrived while the row was not on screen: it is shown when the row is.
    bool m_stale = false;
    QGraphicsOpacityEffect* m_fade;
    room_parts::GlyphLabel* m_icon;
    ui::ElidedLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_badges;
    QWidget* m_menuButton;
};

} // namespace fc::screens
