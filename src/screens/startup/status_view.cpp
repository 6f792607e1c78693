/*
 * Shows the session as one of four pages, with a status line, a notice and an update line above
 * them, and turns clicks into calls on the connection, the sign-in service and the update
 * controller. State flows one way: handlers change a service or the form's own error and busy
 * flag, and refresh() then redraws from those values. startupPage() picks the page from the
 * connection status and whether a room is held, and the same rule guards the room commands.
 * Sign-in and update work run as detached coroutines that may outlast the widget, so they hold it
 * through a QPointer and test it after waiting.
 */
#include "screens/startup/status_view.h"

#include "l10n/app_localizations.h"
#include "services/rest/api_client.h"
#include "services/update/app_update_controller.h"
#include "services/signin/auth_service.h"
#include "services/rest/humanize_error.h"
#include "session/connection_controller.h"
#include "state/room_notifier.h"
#include "state/server_url_notifier.h"
#include "util/log.h"
#include "util/detached_task.h"
#include "util/room/room_id_input.h"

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

// By default QLabel guesses the format, so a name containing HTML tags would render as formatted
// text; as plain text the tags show literally. Wrapping lets a long server message grow downwards
// instead of widening the window.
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
        // Attempt 0 is a first connection and reads as connecting; attempt 2, for example, reads
        // as reconnecting with the number 2.
        return state.reconnectAttempt() > 0 ? Text::statusReconnecting(state.reconnectAttempt()) : Text::statusConnecting();
    case Status::authenticating:
        return Text::statusAuthenticating();
    case Status::ready:
        // The user may be absent even in the ready state, and the line is then built with an empty
        // name.
        return Text::statusReady(state.user() ? QString::fromStdString(state.user()->displayName()) : QString());
    case Status::disconnected:
        return Text::statusDisconnected();
    }
    // Reached only by a value outside the enumerators. Without a default case, the compiler can
    // warn when a new status is not handled above.
    return {};
}

} // namespace

// Maps status and room to a page and touches no widgets, so both refresh() and
// roomActionsOffered() can ask it. For example, authenticating with a room held gives the room
// page, and without one the waiting page.
StartupPage startupPage(const ConnectionState& state, bool roomShown)
{
    switch (state.status()) {
    case Status::idle:
    case Status::disconnected:
        // Once the client has stopped trying, only a new sign-in (or another address) helps.
        return StartupPage::signIn;
    // A room already held stays on screen while the connection is being restored, so a short drop
    // does not throw the user out of the page.
    case Status::connecting:
    case Status::authenticating:
        return roomShown ? StartupPage::room : StartupPage::waiting;
    case Status::ready:
        if (roomShown)
            return StartupPage::room;
        // Ready with a rejoin pending still waits; otherwise the lobby would appear briefly and
        // offer to create or join while the old room is on its way back.
        return state.rejoiningRoomId() ? StartupPage::waiting : StartupPage::lobby;
    }
    return StartupPage::waiting;
}

// Retry makes sense only while a connection is being attempted. A first attempt (count 0, no room)
// offers nothing; count 1 does, and so does a held room even at count 0, because holding one means
// a session was there before.
bool offersRetry(const ConnectionState& state, bool roomShown)
{
    const bool reconnecting = state.status() == Status::connecting || state.status() == Status::authenticating;
    return reconnecting && (roomShown || state.reconnectAttempt() > 0);
}

// Builds all pages once and keeps them in the stack; later changes only switch pages and fill in
// text. The services are kept by reference, so they must outlive this widget.
StatusView::StatusView(Services services, QWidget* parent)
    : QWidget(parent)
    , m_connection(services.connection)
    , m_auth(services.auth)
    , m_serverUrl(services.serverUrl)
    , m_room(services.room)
    , m_appUpdate(services.appUpdate)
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

    // The update line: the offered version, "Update" (opens the download page) and "Dismiss".
    m_updateLine = new QWidget(this);
    m_updateLine->setObjectName(QStringLiteral("updateLine"));
    auto* updateRow = new QHBoxLayout(m_updateLine);
    updateRow->setContentsMargins(0, 0, 0, 0);
    m_updateText = plainLabel(m_updateLine); // the version comes from the server
    m_updateText->setObjectName(QStringLiteral("updateText"));
    auto* updateButton = new QPushButton(Text::updateButton(), m_updateLine);
    updateButton->setObjectName(QStringLiteral("update"));
    auto* dismissButton = new QPushButton(Text::dismissButton(), m_updateLine);
    dismissButton->setObjectName(QStringLiteral("dismissUpdate"));
    // The stretch gives spare width to the text, which keeps both buttons at the right edge.
    updateRow->addWidget(m_updateText, 1);
    updateRow->addWidget(updateButton);
    updateRow->addWidget(dismissButton);
    layout->addWidget(m_updateLine);
    connect(updateButton, &QPushButton::clicked, this, &StatusView::startUpdate);
    // The controller can be replaced or absent by the time of the click, so the member is read
    // then and tested for null.
    connect(dismissButton, &QPushButton::clicked, this, [this] {
        if (m_updateController)
            m_updateController->dismiss();
    });
    m_pages->setMaximumWidth(720); // forms stay readable on wide windows
    layout->addWidget(m_pages, 1);

    auto* actions = new QHBoxLayout;
    m_retryButton = new QPushButton(Text::retryNowButton(), this);
    m_retryButton->setObjectName(QStringLiteral("retryNow"));
    m_signOutButton = new QPushButton(Text::signOutButton(), this);
    m_signOutButton->setObjectName(QStringLiteral("signOut"));
    actions->addWidget(m_retryButton);
    actions->addStretch(1);
    actions->addWidget(m_signOutButton);
    layout->addLayout(actions);
    connect(m_retryButton, &QPushButton::clicked, this, [this] { m_connection.retryNow(); });
    // disconnect() returns a task; starting it detached lets the click handler return without
    // waiting for the sign-out to finish.
    connect(m_signOutButton, &QPushButton::clicked, this,
            [this] { startDetached(m_connection.disconnect(), QStringLiteral("sign-out")); });

    // Signed out, or given up: server address, Google sign-in and a development sign-in.
    m_signInPage = new QWidget(m_pages);
    m_signInPage->setObjectName(QStringLiteral("signInForm"));
    auto* signInForm = new QFormLayout(m_signInPage);
    m_serverField = new QLineEdit(m_serverUrl.value(), m_signInPage);
    m_serverField->setObjectName(QStringLiteral("serverAddress"));
    m_nameField = new QLineEdit(m_signInPage);
    m_nameField->setObjectName(QStringLiteral("displayName"));
    m_signInButton = new QPushButton(Text::devSignInButton(), m_signInPage);
    m_signInButton->setObjectName(QStringLiteral("signIn"));
    m_googleButton = new QPushButton(Text::googleSignInButton(), m_signInPage);
    m_googleButton->setObjectName(QStringLiteral("signInGoogle"));
    signInForm->addRow(Text::serverAddressLabel(), m_serverField);
    signInForm->addRow(QString(), m_googleButton);
    signInForm->addRow(Text::displayNameLabel(), m_nameField);
    signInForm->addRow(QString(), m_signInButton);
    connect(m_googleButton, &QPushButton::clicked, this, &StatusView::signInWithGoogle);
    connect(m_signInButton, &QPushButton::clicked, this, &StatusView::signIn);
    // Enter in the name field signs in as the button does, and it still works while the button is
    // disabled, so signIn() checks the busy flag itself.
    connect(m_nameField, &QLineEdit::returnPressed, this, &StatusView::signIn);
    m_pages->addWidget(m_signInPage);

    // Opening a session or rejoining a room: the status line says what is going on.
    m_waitingPage = new QWidget(m_pages);
    m_waitingPage->setObjectName(QStringLiteral("waiting"));
    m_pages->addWidget(m_waitingPage);

    // Signed in and welcomed, outside a room: create or join.
    m_lobbyPage = new QWidget(m_pages);
    m_lobbyPage->setObjectName(QStringLiteral("lobby"));
    auto* lobbyForm = new QFormLayout(m_lobbyPage);
    m_roomNameField = new QLineEdit(m_lobbyPage);
    m_roomNameField->setObjectName(QStringLiteral("roomName"));
    auto* createButton = new QPushButton(Text::createRoomButton(), m_lobbyPage);
    createButton->setObjectName(QStringLiteral("createRoom"));
    m_joinField = new QLineEdit(m_lobbyPage);
    m_joinField->setObjectName(QStringLiteral("joinCode"));
    auto* joinButton = new QPushButton(Text::joinRoomButton(), m_lobbyPage);
    joinButton->setObjectName(QStringLiteral("joinRoom"));
    lobbyForm->addRow(Text::roomNameLabel(), m_roomNameField);
    lobbyForm->addRow(QString(), createButton);
    lobbyForm->addRow(Text::joinCodeLabel(), m_joinField);
    lobbyForm->addRow(QString(), joinButton);
    connect(createButton, &QPushButton::clicked, this, &StatusView::createRoom);
    connect(joinButton, &QPushButton::clicked, this, &StatusView::joinRoom);
    m_pages->addWidget(m_lobbyPage);

    // In a room.
    m_roomPage = new QWidget(m_pages);
    m_roomPage->setObjectName(QStringLiteral("room"));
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

    connect(&m_connection, &StateHolder::changed, this, [this] {
        // A sign-in failure belongs to the form; a session that moves on leaves it behind.
        const Status status = m_connection.value().status();
        // Connecting, authenticating and ready clear the form's error; idle and disconnected keep
        // it, as those show the form. The clearing comes before refresh(), which would otherwise
        // put the old text back in the notice.
        if (status != Status::idle && status != Status::disconnected)
            m_formError.clear();
        refresh();
    });
    connect(&m_room, &StateHolder::changed, this, &StatusView::refresh);
    connect(&m_appUpdate, &StateHolder::changed, this, &StatusView::followUpdateController);
    // The signal reports later changes only, so a controller that already exists is picked up
    // here.
    followUpdateController();
    connect(&m_serverUrl, &StateHolder::changed, this, [this] {
        // An address being typed is not overwritten; the field follows outside changes only while
        // it lacks the focus.
        if (!m_serverField->hasFocus())
            m_serverField->setText(m_serverUrl.value());
    });
    // Gives the labels, buttons and page their first state, since no change signal has arrived
    // yet.
    refresh();
}

// Redraws everything but the update line from current values, so it can be called at any time and
// in any order. Handlers that change the busy flag or the form's error must call it for the change
// to show.
void StatusView::refresh()
{
    const ConnectionState& state = m_connection.value();
    QString status = statusText(state);
    if (state.rejoiningRoomId())
        status = Text::statusWithRejoining(status);
    m_status->setText(status);
    // An error from the connection wins over the form's own; with neither, the text is empty and
    // the notice is hidden.
    showNotice(state.lastError().value_or(m_formError));

    const auto& room = m_room.value();
    const StartupPage page = startupPage(state, room != nullptr);
    m_retryButton->setVisible(offersRetry(state, room != nullptr));
    m_signOutButton->setVisible(page != StartupPage::signIn);
    // Both sign-in ways share one busy flag, so starting either blocks the other as well.
    m_signInButton->setEnabled(!m_busy);
    m_googleButton->setEnabled(!m_busy);

    switch (page) {
    case StartupPage::signIn:
        m_pages->setCurrentWidget(m_signInPage);
        break;
    case StartupPage::waiting:
        m_pages->setCurrentWidget(m_waitingPage);
        break;
    case StartupPage::lobby:
        m_pages->setCurrentWidget(m_lobbyPage);
        break;
    case StartupPage::room:
        // This page is chosen only when a room is held, so the pointer can be dereferenced here
        // without another test.
        m_roomHeading->setText(Text::roomHeading(QString::fromStdString(room->name()),
                                                 QString::fromStdString(room->joinCode().value_or(""))));
        m_queueSummary->setText(Text::queueSummary(static_cast<int>(room->queue().size())));
        // The list is refilled on each refresh; without clearing it first, members would appear
        // again below the earlier entries.
        m_members->clear();
        for (const auto& member : room->members()) {
            QString line = QString::fromStdString(member->displayName());
            if (member->isMaster())
                line += Text::masterSuffix();
            m_members->addItem(line);
        }
        m_pages->setCurrentWidget(m_roomPage);
        break;
    }
}

// Moves the signal connection to the controller the holder has now, which may be none.
void StatusView::followUpdateController()
{
    // Dropping the old connection first stops a replaced controller from driving this view, and
    // avoids double updates if the same one is announced again. On the first call the handle is
    // empty and this does nothing.
    QObject::disconnect(m_updateConnection);
    m_updateController = m_appUpdate.value().get();
    if (m_updateController)
        m_updateConnection = connect(m_updateController, &AppUpdateController::changed, this, &StatusView::refreshUpdate);
    refreshUpdate();
}

void StatusView::refreshUpdate()
{
    // The null test comes first, so having no controller simply hides the line. The version is
    // read only under showBanner(), which therefore must be true only when an update is available.
    const bool show = m_updateController && m_updateController->state().showBanner();
    if (show)
        m_updateText->setText(Text::updateAvailable(m_updateController->state().available()->version));
    m_updateLine->setVisible(show);
}

void StatusView::startUpdate()
{
    if (!m_updateController)
        return;
    // The lambda captures nothing and takes what it needs as parameters: those are copied into the
    // coroutine's frame, whereas captures would die with the lambda object when this function
    // returns.
    auto update = [](QPointer<StatusView> self, QCoro::Task<std::optional<QString>> opening) -> QCoro::Task<> {
        const std::optional<QString> problem = co_await std::move(opening);
        // The task yields a text only when opening failed; success leaves the notice as it was.
        if (self && problem)
            self->showNotice(*problem);
    };
    startDetached(update(QPointer<StatusView>(this), m_updateController->run()), QStringLiteral("update"));
}

// Uses the same rule as refresh(), so room commands go out only in the state that shows the lobby.
bool StatusView::roomActionsOffered() const
{
    return startupPage(m_connection.value(), m_room.value() != nullptr) == StartupPage::lobby;
}

// A hidden label takes no space in the layout, so an empty notice leaves no blank row.
void StatusView::showNotice(const QString& text)
{
    m_notice->setText(text);
    m_notice->setVisible(!text.isEmpty());
}

// Development sign-in: checks the name, stores the address, then signs in and connects in a
// detached coroutine. Failures from either step end up in the form's error.
void StatusView::signIn()
{
    if (m_busy)
        return;
    const QString name = m_nameField->text().trimmed();
    if (name.isEmpty()) {
        m_formError = Text::displayNameRequired();
        refresh();
        return;
    }
    m_serverUrl.update(m_serverField->text());
    // Set before refresh(), which disables both sign-in buttons from it, and before the coroutine
    // starts, so a second request is turned away at the top.
    m_busy = true;
    m_formError.clear();
    refresh();
    auto signingIn = [](QPointer<StatusView> self, AuthService& auth, ConnectionController& connection,
                        QString displayName) -> QCoro::Task<> {
        try {
            Session session = co_await auth.signInDev(displayName);
            // The widget may have been destroyed during the wait; the new session is then dropped
            // without connecting.
            if (!self)
                co_return;
            self->m_busy = false;
            co_await connection.connect(std::move(session));
        } catch (...) {
            if (!self)
                co_return;
            self->m_busy = false;
            // The text has to be made inside the handler, as current_exception() is empty once the
            // handler has ended.
            self->m_formError = humanizeError(std::current_exception());
        }
        if (self)
            self->refresh();
    };
    startDetached(signingIn(QPointer<StatusView>(this), m_auth, m_connection, name), QStringLiteral("development sign-in"));
}

// Like signIn() but needs no name, treats a cancelled sign-in as no error, and stays busy until
// connect() has finished too.
void StatusView::signInWithGoogle()
{
    if (m_busy)
        return;
    // The browser sign-in goes to the server in the address field.
    m_serverUrl.update(m_serverField->text());
    m_busy = true;
    m_formError.clear();
    refresh();
    auto signingIn = [](QPointer<StatusView> self, AuthService& auth, ConnectionController& connection,
                        QString baseUrl) -> QCoro::Task<> {
        try {
            Session session = co_await auth.signInWithGoogle(baseUrl);
            if (!self)
                co_return;
            co_await connection.connect(std::move(session));
        } catch (const SignInCancelledException&) {
            // Declined in the browser: the form simply becomes usable again.
        } catch (...) {
            // The failure is logged even if the widget has gone; only the form's copy depends on
            // it.
            const QString error = humanizeError(std::current_exception());
            log::line(QStringLiteral("[signin] google failed: ") + error);
            if (self)
                self->m_formError = error;
        }
        if (!self)
            co_return;
        self->m_busy = false;
        self->refresh();
    };
    // The address is read back from the holder after the update above and turned from its
    // WebSocket form into an HTTP base.
    startDetached(signingIn(QPointer<StatusView>(this), m_auth, m_connection, wsUrlToHttpBase(m_serverUrl.value())),
                  QStringLiteral("browser sign-in"));
}

void StatusView::createRoom()
{
    // A command sent before the welcome is lost: the server answers nothing until it has said hello.
    if (!roomActionsOffered())
        return;
    const QString name = m_roomNameField->text().trimmed();
    // A blank name is allowed: input of only spaces trims to nothing and the application's name is
    // used instead.
    m_connection.createRoom(name.isEmpty() ? Text::appTitle().toStdString() : name.toStdString());
}

void StatusView::joinRoom()
{
    if (!roomActionsOffered())
        return;
    const auto roomId = roomIdFromInput(m_joinField->text());
    // Input that yields no room id stops here with a message, and nothing is sent to the server.
    if (!roomId) {
        m_formError = Text::invalidJoinCode();
        refresh();
        return;
    }
    m_connection.joinRoom(roomId->toStdString());
}

} // namespace fc::app
