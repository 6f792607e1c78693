#pragma once
// The start-up status view: session status, the update line, sign-in (Google through the browser,
// and a development sign-in), the lobby and the room once joined. It lets start-up, sign-in,
// connection and room entry be tried end to end until the home screen takes its place.

#include "session/connection_state.h"
#include "state/value_holder.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace fc {
class AppUpdateController;
class AuthService;
class ConnectionController;
class RoomNotifier;
class ServerUrlNotifier;
} // namespace fc

namespace fc::app {

// What the view's body shows for a session state.
enum class StartupPage {
    signIn,  // nobody signed in, or the client stopped trying: the sign-in form with the address
    waiting, // a session is being opened, or a room is being rejoined: the status line alone
    lobby,   // ready outside a room: create or join (room commands are offered only here)
    room,    // a room on screen, also a held one while the connection comes back
};
StartupPage startupPage(const ConnectionState& state, bool roomShown);
// "Retry now" is offered while reconnecting (an attempt is counted, or a room is held); it does
// nothing in any other state.
bool offersRetry(const ConnectionState& state, bool roomShown);

class StatusView : public QWidget {
    Q_OBJECT
public:
    // Every reference must outlive the view.
    struct Services {
        ConnectionController& connection;
        AuthService& auth;
        ServerUrlNotifier& serverUrl;
        RoomNotifier& room;
        // The update check of the current server address (none where none runs).
        const ValueHolder<std::shared_ptr<AppUpdateController>>& appUpdate;
    };

    explicit StatusView(Services services, QWidget* parent = nullptr);

private:
    void refresh();
    void refreshUpdate();
    void followUpdateController();
    void signIn();
    void signInWithGoogle();
    void createRoom();
    void joinRoom();
    void startUpdate();
    void showNotice(const QString& text);
    bool roomActionsOffered() const;

    ConnectionController& m_connection;
    AuthService& m_auth;
    ServerUrlNotifier& m_serverUrl;
    RoomNotifier& m_room;
    const ValueHolder<std::shared_ptr<AppUpdateController>>& m_appUpdate;
    QPointer<AppUpdateController> m_updateController;
    QMetaObject::Connection m_updateConnection;

    QLabel* m_status;
    QLabel* m_notice;
    // the update line
    QWidget* m_updateLine;
    QLabel* m_updateText;
    QStackedWidget* m_pages;
    // signed out
    QWidget* m_signInPage;
    QLineEdit* m_serverField;
    QLineEdit* m_nameField;
    QPushButton* m_signInButton;
    QPushButton* m_googleButton;
    // connecting, signing in, rejoining
    QWidget* m_waitingPage;
    // signed in, no room
    QWidget* m_lobbyPage;
    QLineEdit* m_roomNameField;
    QLineEdit* m_joinField;
    // in a room
    QWidget* m_roomPage;
    QLabel* m_roomHeading;
    QLabel* m_queueSummary;
    QListWidget* m_members;
    // reconnect
    QPushButton* m_retryButton;
    QPushButton* m_signOutButton;
    bool m_busy = false;
    // The last sign-in failure; shown while the session has no notice of its own.
    QString m_formError;
};

} // namespace fc::app
