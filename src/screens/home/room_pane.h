#pragma once
// The room's own page.
//
// RoomPane shows who is in the room and which device plays, offers recovery when no device plays
// (or says that the playing device is reconnecting), shows how to invite others, and holds the
// room-wide actions: disconnect the other devices, library sharing, leave and close. MemberRow is
// one member of that list (member_row.h); the members dialog shows the same rows (room_dialogs.h).
//
// Everything changes the room through the connection controller, directly, through the
// confirmations (room_confirmations.h) or through the audio hand-off (audio_handoff.h).

#include "screens/home/member_row.h"
#include "screens/home/room_pane_inputs.h"
#include "screens/home/room_pane_rules.h"
#include "screens/home/room_parts.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace fc::screens {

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
    void syncTabOrder();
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

} // namespace fc::screens
