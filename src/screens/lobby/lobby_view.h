#pragma once
// The lobby: what a signed-in user sees between rooms. It greets the user, lists the rooms of the
// server's room list (a card joins its room), starts a room by name, joins one by join code or room
// link, and offers to start again a room of this user that ended while the connection was lost.
//
// It changes nothing itself: every request goes through the connection controller, and the home
// screen puts the room view in its place once the server answers with a room. It keeps no copy of
// the room list or the session: it follows their holders. Room cards are kept by room id, so a new
// room list changes only the cards whose room changed and adds or drops the others.

#include "protocol/track.h"
#include "state/topic_holders.h"

#include <QWidget>

#include <map>
#include <string>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace fc {
class Clock;
class ConnectionController;
} // namespace fc

namespace fc::screens {

class LobbyView final : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the view.
    struct Inputs {
        // The session: the signed-in user's name and the lost room's name; createRoom, joinRoom and
        // clearLostRoom.
        ConnectionController& connection;
        const RoomListNotifier& roomList;
        // The wall clock the greeting reads the local hour from.
        const Clock& clock;
    };

    // The lobby stands side by side (rooms, then actions) from this width on.
    static constexpr int kSideBySideWidth = 900;
    static constexpr int kMaxContentWidth = 1120;
    static constexpr int kActionsWidth = 380;

    explicit LobbyView(Inputs inputs, QWidget* parent = nullptr);
    ~LobbyView() override;

    // The headline as shown now.
    QString headline() const;
    bool isSideBySide() const { return m_sideBySide; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshSession();
    void refreshHeadline();
    void syncRooms();
    void updateLayoutMode();
    void updateTabOrder();
    void create();
    void joinById();
    static void announceFieldError(QWidget* field, const std::optional<QString>& error);
    void setCreateError(const std::optional<QString>& error);
    void setJoinError(const std::optional<QString>& error);
    void applyTheme();

    ConnectionController& m_connection;
    const RoomListNotifier& m_roomList;
    const Clock& m_clock;

    QScrollArea* m_scroll;
    QWidget* m_content;
    QLabel* m_headline;
    QLabel* m_subtitle;
    QWidget* m_lostNotice;
    QLabel* m_lostTitle;
    QBoxLayout* m_columns;
    QWidget* m_roomsColumn;
    QWidget* m_actionsColumn;
    QLabel* m_roomsTitle;
    QLabel* m_liveCount;
    QWidget* m_emptyCard;
    QWidget* m_cardList;
    QVBoxLayout* m_cardLayout;
    // The room cards by room id; each card remembers the room it shows.
    std::map<std::string, QWidget*> m_cards;
    QLineEdit* m_roomName;
    QLabel* m_createError;
    QPushButton* m_createButton;
    QWidget* m_createRow;
    QLineEdit* m_joinField;
    QLabel* m_joinError;
    QPushButton* m_joinButton;
    QWidget* m_joinRow;
    bool m_sideBySide = false;
    bool m_hasCreateError = false;
    bool m_hasJoinError = false;
};

} // namespace fc::screens
