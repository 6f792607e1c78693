#pragma once
// The start-up status view: session status, a development sign-in, and the room once joined. It
// lets start-up, sign-in, connection and room entry be tried end to end until the home screen
// takes its place.

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace fc {
class AuthService;
class ConnectionController;
class RoomNotifier;
class ServerUrlNotifier;
} // namespace fc

namespace fc::app {

class StatusView : public QWidget {
    Q_OBJECT
public:
    StatusView(ConnectionController& connection, AuthService& auth, ServerUrlNotifier& serverUrl, RoomNotifier& room,
               QWidget* parent = nullptr);

private:
    void refresh();
    void signIn();
    void createRoom();
    void joinRoom();
    void showNotice(const QString& text);

    ConnectionController& m_connection;
    AuthService& m_auth;
    ServerUrlNotifier& m_serverUrl;
    RoomNotifier& m_room;

    QLabel* m_status;
    QLabel* m_notice;
    QStackedWidget* m_pages;
    // signed out
    QWidget* m_signInPage;
    QLineEdit* m_serverField;
    QLineEdit* m_nameField;
    QPushButton* m_signInButton;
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
};

} // namespace fc::app
