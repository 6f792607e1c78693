#include "screens/startup/status_view.h"

#include "l10n/app_localizations.h"
#include "services/auth_service.h"
#include "services/humanize_error.h"
#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "state/server_url_notifier.h"
#include "util/room_id_input.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace fc::app {

namespace {

using Text = l10n::AppLocalizations;

QLabel* plainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText); // names and notices come from the server and other members
    label->setWordWrap(true);
    return label;
}

QString statusText(const ConnectionState& state)
{
    switch (state.status()) {
    case Status::idle:
        return Text::statusIdle();
    case Status::connecting:
        return state.reconnectAttempt() > 0 ? Text::statusReconnecting(state.reconnectAttempt()) : Text::statusConnecting();
    case Status::authenticating:
        return Text::statusAuthenticating();
    case Status::ready:
        return Text::statusReady(state.user() ? QString::fromStdString(state.user()->displayName()) : QString());
    case Status::disconnected:
        return Text::statusDisconnected();
    }
    return {};
}

} // namespace

StatusView::StatusView(ConnectionController& connection, AuthService& auth, ServerUrlNotifier& serverUrl,
                       RoomNotifier& room, QWidget* parent)
    : QWidget(parent)
    , m_connection(connection)
    , m_auth(auth)
    , m_serverUrl(serverUrl)
    , m_room(room)
    , m_status(plainLabel(this))
    , m_notice(plainLabel(this))
    , m_pages(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("StatusView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    auto* title = new QLabel(Text::appTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status);
    m_notice->setObjectName(QStringLiteral("notice"));
    layout->addWidget(m_notice);
    m_pages->setMaximumWidth(720); // forms stay readable on wide windows
    layout->addWidget(m_pages, 1);

    auto* actions = new QHBoxLayout;
    m_retryButton = new QPushButton(Text::retryNowButton(), this);
    m_signOutButton = new QPushButton(Text::signOutButton(), this);
    actions->addWidget(m_retryButton);
    actions->addStretch(1);
    actions->addWidget(m_signOutButton);
    layout->addLayout(actions);
    connect(m_retryButton, &QPushButton::clicked, this, [this] { m_connection.retryNow(); });
    connect(m_signOutButton, &QPushButton::clicked, this, [this] { m_connection.disconnect(); });

    // Signed out: server address and a development sign-in.
    m_signInPage = new QWidget(m_pages);
    auto* signInForm = new QFormLayout(m_signInPage);
    m_serverField = new QLineEdit(m_serverUrl.value(), m_signInPage);
    m_serverField->setObjectName(QStringLiteral("serverAddress"));
    m_nameField = new QLineEdit(m_signInPage);
    m_nameField->setObjectName(QStringLiteral("displayName"));
    m_signInButton = new QPushButton(Text::devSignInButton(), m_signInPage);
    m_signInButton->setObjectName(QStringLiteral("signIn"));
    signInForm->addRow(Text::serverAddressLabel(), m_serverField);
    signInForm->addRow(Text::displayNameLabel(), m_nameField);
    signInForm->addRow(QString(), m_signInButton);
    connect(m_signInButton, &QPushButton::clicked, this, &StatusView::signIn);
    connect(m_nameField, &QLineEdit::returnPressed, this, &StatusView::signIn);
    m_pages->addWidget(m_signInPage);

    // Signed in, outside a room: create or join.
    m_lobbyPage = new QWidget(m_pages);
    auto* lobbyForm = new QFormLayout(m_lobbyPage);
    m_roomNameField = new QLineEdit(m_lobbyPage);
    m_roomNameField->setObjectName(QStringLiteral("roomName"));
    auto* createButton = new QPushButton(Text::createRoomButton(), m_lobbyPage);
    createButton->setObjectName(QStringLiteral("createRoom"));
    m_joinField = new QLineEdit(m_lobbyPage);
    m_joinField->setObjectName(QStringLiteral("joinCode"));
    auto* joinButton = new QPushButton(Text::joinRoomButton(), m_lobbyPage);
    lobbyForm->addRow(Text::roomNameLabel(), m_roomNameField);
    lobbyForm->addRow(QString(), createButton);
    lobbyForm->addRow(Text::joinCodeLabel(), m_joinField);
    lobbyForm->addRow(QString(), joinButton);
    connect(createButton, &QPushButton::clicked, this, &StatusView::createRoom);
    connect(joinButton, &QPushButton::clicked, this, &StatusView::joinRoom);
    m_pages->addWidget(m_lobbyPage);

    // In a room.
    m_roomPage = new QWidget(m_pages);
    auto* roomLayout = new QVBoxLayout(m_roomPage);
    m_roomHeading = plainLabel(m_roomPage);
    m_roomHeading->setObjectName(QStringLiteral("roomHeading"));
    m_queueSummary = plainLabel(m_roomPage);
    m_members = new QListWidget(m_roomPage);
    auto* leaveButton = new QPushButton(Text::leaveRoomButton(), m_roomPage);
    roomLayout->addWidget(m_roomHeading);
    roomLayout->addWidget(m_queueSummary);
    roomLayout->addWidget(m_members, 1);
    roomLayout->addWidget(leaveButton, 0, Qt::AlignLeft);
    connect(leaveButton, &QPushButton::clicked, this, [this] { m_connection.leaveRoom(); });
    m_pages->addWidget(m_roomPage);

    connect(&m_connection, &StateHolder::changed, this, &StatusView::refresh);
    connect(&m_room, &StateHolder::changed, this, &StatusView::refresh);
    connect(&m_serverUrl, &StateHolder::changed, this, [this] {
        if (!m_serverField->hasFocus())
            m_serverField->setText(m_serverUrl.value());
    });
    refresh();
}

void StatusView::refresh()
{
    const ConnectionState& state = m_connection.value();
    QString status = statusText(state);
    if (state.rejoiningRoomId())
        status = Text::statusWithRejoining(status);
    m_status->setText(status);
    showNotice(state.lastError().value_or(QString()));

    const bool signedOut = state.status() == Status::idle;
    m_retryButton->setVisible(state.status() == Status::disconnected || state.reconnectAttempt() > 0);
    m_signOutButton->setVisible(!signedOut);
    m_signInButton->setEnabled(!m_busy);

    const auto& room = m_room.value();
    if (signedOut) {
        m_pages->setCurrentWidget(m_signInPage);
    } else if (room) {
        m_roomHeading->setText(Text::roomHeading(QString::fromStdString(room->name()),
                                                 QString::fromStdString(room->joinCode().value_or(""))));
        m_queueSummary->setText(Text::queueSummary(static_cast<int>(room->queue().size())));
        m_members->clear();
        for (const auto& member : room->members()) {
            QString line = QString::fromStdString(member->displayName());
            if (member->isMaster())
                line += Text::masterSuffix();
            m_members->addItem(line);
        }
        m_pages->setCurrentWidget(m_roomPage);
    } else {
        m_pages->setCurrentWidget(m_lobbyPage);
    }
}

void StatusView::showNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

void StatusView::signIn()
{
    if (m_busy)
        return;
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        showNotice(Text::displayNameRequired());
        return;
    }
    m_serverUrl.update(m_serverField->text());
    m_busy = true;
    refresh();
    [](QPointer<StatusView> self, AuthService& auth, ConnectionController& connection, QString displayName) -> QCoro::Task<> {
        try {
            Session session = co_await auth.signInDev(displayName);
            if (!self)
                co_return;
            self->m_busy = false;
            co_await connection.connect(std::move(session));
        } catch (...) {
            if (!self)
                co_return;
            self->m_busy = false;
            self->showNotice(humanizeError(std::current_exception()));
        }
        if (self)
            self->refresh();
    }(QPointer<StatusView>(this), m_auth, m_connection, name);
}

void StatusView::createRoom()
{
    const QString name = m_roomNameField->text().trimmed();
    m_connection.createRoom(name.isEmpty() ? Text::appTitle().toStdString() : name.toStdString());
}

void StatusView::joinRoom()
{
    const auto roomId = roomIdFromInput(m_joinField->text());
    if (!roomId) {
        showNotice(Text::invalidJoinCode());
        return;
    }
    m_connection.joinRoom(roomId->toStdString());
}

} // namespace fc::app
