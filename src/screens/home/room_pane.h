#pragma once
// The room's own page and its dialogs.
//
// RoomPane shows who is in the room and which device plays, offers recovery when no device plays
// (or says that the playing device is reconnecting), shows how to invite others, and holds the
// room-wide actions: disconnect the other devices, library sharing, leave and close. MemberRow is
// one member of that list; the members dialog shows the same rows.
//
// The room-wide actions that cannot be undone are asked for once before their request goes out:
// leaving while this device plays, closing the room for everyone, and sending every other device
// back to the lobby. The members dialog lists the members with the close and disconnect actions;
// the room info dialog shows the invitation and closes itself when left alone for 10 s.
//
// Everything changes the room through the connection controller, directly, through these
// confirmations or through the audio hand-off (audio_handoff.h). Dialogs are in-window overlays.

#include "screens/home/audio_handoff.h"
#include "screens/home/room_parts.h"
#include "screens/home/room_pane_rules.h"
#include "state/async_value.h"
#include "util/time/clock.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace fc::screens {

// What the pane, the rows and the dialogs read and command. Every reference must outlive them.
struct RoomPaneInputs {
    ConnectionController& connection;
    const ValueHolder<protocol::Ptr<protocol::Room>>& room;
    // The WebSocket address of the server and its LAN origin (the room link of the invitation).
    const ValueHolder<QString>& serverUrl;
    AsyncValue<std::optional<QString>>& lanOrigin;
    // Whether music plays now (when a hand-off asks first).
    const ValueHolder<audio::PlayerState>& player;
    // The clock of "last seen" and the room info dialog's idle timer.
    Scheduler& scheduler;
    // Opens the library sharing settings of this room as a page; none: the entry is disabled.
    std::function<void(QWidget* context)> openLibrarySharing = {};

    AudioHandoffInputs handoff() const { return {room, connection, player}; }
};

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

// The room's page: header with the member count, the recovery card, the invitation and the
// members with the room's actions. At least 720 px wide it stands in two columns (members and
// actions, the invitation at the right); narrower, the parts follow one another.
class RoomPane final : public QWidget {
    Q_OBJECT
public:
    explicit RoomPane(RoomPaneInputs inputs, QWidget* parent = nullptr);
    ~RoomPane() override;

    bool isSideBySide() const { return m_sideBySide; }
    const std::optional<RoomPaneModel>& model() const { return m_model; }
    // The rows in room order.
    QList<MemberRow*> rows() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void syncRows(const protocol::Room& room);
    void syncCard();
    void syncInvite(const protocol::Room& room);
    void updateArrangement();

    RoomPaneInputs m_in;
    std::optional<RoomPaneModel> m_model;
    bool m_sideBySide = false;
    bool m_stale = true;
    QScrollArea* m_scroll;
    QLabel* m_empty;
    QWidget* m_content;
    ui::ElidedLabel* m_name;
    QWidget* m_countPill = nullptr;
    QVBoxLayout* m_cardSlot;
    QPointer<QWidget> m_card;
    RecoveryCard m_cardKind = RecoveryCard::none;
    std::optional<QString> m_cardLabel;
    bool m_cardPlayHere = false;
    QBoxLayout* m_columns;
    QWidget* m_inviteColumn;
    QVBoxLayout* m_inviteSlot;
    QPointer<QWidget> m_invite;
    QString m_inviteLink;
    std::optional<QString> m_inviteCode;
    QWidget* m_disconnectOthers;
    QVBoxLayout* m_rowsLayout;
    std::map<std::string, MemberRow*> m_rows; // by connection id
    std::vector<std::string> m_rowOrder;
};

// Leaves the room, asking first when this device plays the room's audio; nothing without a room.
QCoro::Task<> leaveRoomWithConfirm(QWidget* context, RoomPaneInputs inputs);
// Asks, then closes the room for everyone and runs `afterAction` (when given). A command that could
// not go out shows the not-saved notice instead and runs nothing (the asking dialog stays), as for
// the one below.
QCoro::Task<> closeRoomWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction = {});
// Asks, then sends every other device back to the lobby and runs `afterAction` (when given).
QCoro::Task<> disconnectOthersWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction = {});
// The members of `room` as a dialog; completes when it closes.
QCoro::Task<> showMembersDialog(QWidget* context, RoomPaneInputs inputs, protocol::Ptr<protocol::Room> room);
// The invitation of `room` as a dialog that closes itself after 10 s without a press; completes
// when it closes.
QCoro::Task<> showRoomInfoDialog(QWidget* context, RoomPaneInputs inputs, protocol::Ptr<protocol::Room> room);

// The room info dialog closes after this long without a pointer press over it.
inline constexpr Millis kRoomInfoIdleClose{10'000};

} // namespace fc::screens
