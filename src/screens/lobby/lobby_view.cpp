/*
 * Builds the lobby page once, then keeps it in step with two state holders: the connection drives
 * the headline and the lost room's notice, the room list drives the cards. User actions flow the
 * other way, from buttons, Enter, card taps or a completed join code to requests on the
 * connection. A field's error is raised by a failed check and cleared by the next edit. The column
 * layout follows the view's width, and colours follow the theme. The constructor creates the
 * widgets before its first refresh, because the refresh methods use them directly.
 */
#include "screens/lobby/lobby_view.h"

#include "screens/lobby/lobby_parts.h"

#include "l10n/app_localizations.h"
#include "screens/lobby/lobby_rules.h"
#include "session/connection_controller.h"
#include "ui/components/app_card.h"
#include "ui/components/app_mark.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/theme_tokens.h"
#include "util/room/room_id_input.h"
#include "util/time/clock.h"

#include <QAbstractButton>
#include <QAction>
#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <set>

namespace fc::screens {

namespace {
using Text = l10n::AppLocalizations;
using ui::themeOf;
} // namespace

LobbyView::LobbyView(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_connection(inputs.connection)
    , m_roomList(inputs.roomList)
    , m_clock(inputs.clock)
{
    setObjectName(QStringLiteral("LobbyView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("lobbyScroll"));
    // The page is resized with the viewport, so its width is the window's and the content only has
    // to scroll vertically. This goes with the horizontal bar being off: anything wider than the
    // viewport would be cut with no way to reach it.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    // The content: at most 1120 px wide, at the top centre, 20 px free at the bottom.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("lobbyPage"));
    page->setAutoFillBackground(false);
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(16, 16, 16, 20);
    m_content = new QWidget(page);
    m_content->setObjectName(QStringLiteral("lobbyContent"));
    m_content->setMaximumWidth(kMaxContentWidth);
    // The content takes the window's width (up to its maximum); wrapped texts follow it, so what it
    // would like to be never widens the page past the window.
    m_content->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The side stretches have factor 0 and the content 1, so the content takes all the width until
    // it reaches its maximum, and only then do the sides share the rest. On a 1400 px page the
    // margins leave 1368, the content takes 1120 and each side gets 124.
    centring->addStretch(0);
    centring->addWidget(m_content, 1);
    centring->addStretch(0);
    // The scroll area takes ownership of the page, which was created without a parent.
    m_scroll->setWidget(page);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    m_headline = lobby_parts::plainLabel(m_content);
    m_headline->setObjectName(QStringLiteral("lobbyHeadline"));
    m_subtitle = lobby_parts::plainLabel(m_content, Text::lobbySubtitle());
    m_subtitle->setObjectName(QStringLiteral("lobbySubtitle"));
    column->addWidget(m_headline);
    column->addSpacing(4);
    column->addWidget(m_subtitle);
    column->addSpacing(20);

    // The lost room's notice.
    auto* notice = new lobby_parts::NoticeCard(
        {.tone = lobby_parts::NoticeCard::Tone::info,
         .icon = ui::icons::kSignalWifiOff,
         .body = Text::lobbyRoomEndedBody(),
         .actionLabel = Text::lobbyCreateAgain(),
         .action =
             [this] {
                 // The name is read when the button is pressed, not when the notice is built,
                 // since a later connection change can name another room. It is copied, so the
                 // calls below cannot change it while it is in use.
                 const auto lost = m_connection.value().lostRoomName();
                 if (!lost)
                     return;
                 m_connection.createRoom(lost->toStdString());
                 m_connection.clearLostRoom();
             },
         .dismiss = [this] { m_connection.clearLostRoom(); }},
        m_content);
    notice->setObjectName(QStringLiteral("lostRoomNotice"));
    m_lostNotice = notice;
    // The notice is configured without a title; refreshSession fills this label once there is a
    // lost room to name.
    m_lostTitle = notice->title();
    column->addWidget(m_lostNotice);
    column->addSpacing(12);

    // Rooms and actions.
    auto* columnsHost = new QWidget(m_content);
    // A plain QBoxLayout, because updateLayoutMode turns the same layout from stacked to side by
    // side without rebuilding the columns.
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom, columnsHost);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(lobby_parts::kColumnGap);
    column->addWidget(columnsHost);
    column->addStretch(1);

    // The rooms column.
    m_roomsColumn = new QWidget(columnsHost);
    m_roomsColumn->setObjectName(QStringLiteral("roomsColumn"));
    auto* rooms = new QVBoxLayout(m_roomsColumn);
    rooms->setContentsMargins(0, 0, 0, 0);
    rooms->setSpacing(12);
    auto* titleRow = new QHBoxLayout;
    m_roomsTitle = lobby_parts::plainLabel(m_roomsColumn, Text::lobbyAvailableRooms());
    m_roomsTitle->setObjectName(QStringLiteral("roomsTitle"));
    m_liveCount = lobby_parts::plainLabel(m_roomsColumn);
    m_liveCount->setObjectName(QStringLiteral("liveCount"));
    m_liveCount->setWordWrap(false);
    titleRow->addWidget(m_roomsTitle, 1);
    titleRow->addWidget(m_liveCount, 0, Qt::AlignRight | Qt::AlignVCenter);
    rooms->addLayout(titleRow);

    auto* emptyBody = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBody);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new ui::AppMark(64, false, ui::AppMarkStyle::studio, emptyBody), 0, Qt::AlignHCenter);
    auto* emptyTitle = lobby_parts::plainLabel(emptyBody, Text::lobbyNoRooms());
    emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    emptyTitle->setAlignment(Qt::AlignHCenter);
    auto* emptyHint = lobby_parts::plainLabel(emptyBody, Text::lobbyNoRoomsHint());
    emptyHint->setObjectName(QStringLiteral("emptyHint"));
    emptyHint->setAlignment(Qt::AlignHCenter);
    emptyColumn->addWidget(emptyTitle);
    emptyColumn->addWidget(emptyHint);
    emptyColumn->addStretch(1);
    // This card and the card list below share the same place in the column; syncRooms shows
    // exactly one of them, depending on whether the list is empty.
    m_emptyCard = new ui::AppCard(emptyBody, {}, m_roomsColumn);
    m_emptyCard->setObjectName(QStringLiteral("emptyRoomsCard"));
    rooms->addWidget(m_emptyCard);

    m_cardList = new QWidget(m_roomsColumn);
    m_cardList->setObjectName(QStringLiteral("roomCards"));
    m_cardLayout = new QVBoxLayout(m_cardList);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_cardLayout->setSpacing(lobby_parts::kCardGap);
    rooms->addWidget(m_cardList);
    rooms->addStretch(1);
    // The rooms column has the stretch and the actions column has none, so side by side the rooms
    // take the width that the fixed actions column leaves.
    m_columns->addWidget(m_roomsColumn, 1);

    // The actions column: start a room, then join one.
    m_actionsColumn = new QWidget(columnsHost);
    m_actionsColumn->setObjectName(QStringLiteral("actionsColumn"));
    auto* actions = new QVBoxLayout(m_actionsColumn);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(lobby_parts::kActionGap);

    auto* createBody = new QWidget;
    auto* createColumn = new QVBoxLayout(createBody);
    createColumn->setContentsMargins(0, 0, 0, 0);
    createColumn->setSpacing(16);
    createColumn->addWidget(
        lobby_parts::actionHeader(ui::icons::kAddBusiness, Text::lobbyStartRoom(), Text::lobbyStartRoomHint(), createBody));
    m_roomName = lobby_parts::actionField(Text::roomNameLabel(), ui::icons::kMeetingRoom, createBody);
    m_roomName->setObjectName(QStringLiteral("roomName"));
    m_createError = lobby_parts::errorLabel(createBody, "createError");
    m_createButton = lobby_parts::filledButton(Text::lobbyCreateButton(), ui::icons::kAdd, "create", createBody);
    // The row positions the field, the error and the button itself, so none of them is added to
    // createColumn. setCreateError casts m_createRow back to ActionRow, so it must stay one.
    m_createRow = new lobby_parts::ActionRow(m_roomName, m_createError, m_createButton, createBody);
    createColumn->addWidget(m_createRow);
    auto* createCard = new ui::AppCard(createBody, {}, m_actionsColumn);
    createCard->setObjectName(QStringLiteral("createRoomCard"));
    actions->addWidget(createCard);

    auto* joinBody = new QWidget;
    auto* joinColumn = new QVBoxLayout(joinBody);
    joinColumn->setContentsMargins(0, 0, 0, 0);
    joinColumn->setSpacing(16);
    joinColumn->addWidget(
        lobby_parts::actionHeader(ui::icons::kLogin, Text::lobbyJoinTitle(), Text::lobbyJoinHint(), joinBody));
    m_joinField = lobby_parts::actionField(Text::lobbyJoinFieldLabel(), ui::icons::kTag, joinBody);
    m_joinField->setObjectName(QStringLiteral("joinField"));
    // The line edit runs its validator before it emits textChanged, so the handler below sees the
    // text already upper-cased. Typed "abcdef" arrives as "ABCDEF", which matters because a bare
    // join code is matched in upper case only.
    m_joinField->setValidator(new lobby_parts::JoinCodeCapsValidator(m_joinField));
    // Hints only steer on-screen keyboards and input methods; the casing itself is done by the
    // validator.
    m_joinField->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_joinError = lobby_parts::errorLabel(joinBody, "joinError");
    m_joinButton = lobby_parts::filledButton(Text::joinRoomButton(), ui::icons::kLogin, "join", joinBody);
    m_joinRow = new lobby_parts::ActionRow(m_joinField, m_joinError, m_joinButton, joinBody);
    joinColumn->addWidget(m_joinRow);
    auto* joinCard = new ui::AppCard(joinBody, {}, m_actionsColumn);
    joinCard->setObjectName(QStringLiteral("manualJoinCard"));
    actions->addWidget(joinCard);
    actions->addStretch(1);
    m_columns->addWidget(m_actionsColumn);

    connect(m_createButton, &QPushButton::clicked, this, &LobbyView::create);
    connect(m_roomName, &QLineEdit::returnPressed, this, &LobbyView::create);
    connect(m_roomName, &QLineEdit::textChanged, this, [this] { setCreateError(std::nullopt); });
    connect(m_joinButton, &QPushButton::clicked, this, &LobbyView::joinById);
    connect(m_joinField, &QLineEdit::returnPressed, this, &LobbyView::joinById);
    connect(m_joinField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The old error goes first: joinById may set a new one, which clearing afterwards would
        // wipe out.
        setJoinError(std::nullopt);
        // A typed code joins as soon as it is complete.
        if (isCompleteJoinCode(text))
            joinById();
    });

    // These signals report later changes only, so both refreshes are also called once below for
    // the state that already exists.
    connect(&m_connection, &StateHolder::changed, this, &LobbyView::refreshSession);
    connect(&m_roomList, &StateHolder::changed, this, &LobbyView::syncRooms);

    refreshSession();
    // Needs the action fields to exist, since adding cards makes it call updateTabOrder, which
    // links them into the chain.
    syncRooms();
    updateLayoutMode();
    // Called here as well because syncRooms skips it when the list starts empty, and the notice
    // and action controls need their order even then.
    updateTabOrder();
    // Colours and text sizes are handed to the labels and icons: again whenever the theme changes.
    ui::followTheme(this, [this] { applyTheme(); });
}

LobbyView::~LobbyView() = default;

QString LobbyView::headline() const
{
    return m_headline->text();
}

// Runs on each change of the connection's state, whatever part of it changed, so it has to be
// cheap and repeatable. When the lost room is cleared, the title keeps its old text, but the
// notice is hidden.
void LobbyView::refreshSession()
{
    refreshHeadline();
    const auto& lost = m_connection.value().lostRoomName();
    if (lost)
        m_lostTitle->setText(Text::lobbyRoomEndedTitle(*lost));
    m_lostNotice->setVisible(lost.has_value());
}

void LobbyView::refreshHeadline()
{
    const auto& user = m_connection.value().user();
    const std::optional<QString> name = user ? firstName(QString::fromStdString(user->displayName())) : std::nullopt;
    // The conversion yields local time, so the greeting follows the user's time zone. At 17:59 the
    // hour is 17 and the greeting is for the afternoon; it turns to evening at the next connection
    // change or show after 18:00.
    const int hour = QDateTime::fromMSecsSinceEpoch(m_clock.wallMs()).time().hour();
    const QString text = lobbyHeadline(name, hour);
    // Setting the text only when it differs spares the label a needless relayout, as most
    // connection changes leave the headline alone.
    if (m_headline->text() != text)
        m_headline->setText(text);
}

// Brings the cards in line with the room list in three passes: give each entry a unique key,
// delete the cards whose key is gone, then create, update and place one card per entry. Cards that
// survive are reused, so a room update does not cost them their widget or keyboard focus.
void LobbyView::syncRooms()
{
    const protocol::PtrList<protocol::RoomSummary>& list = m_roomList.list();
    const bool any = !list.empty();
    m_emptyCard->setVisible(!any);
    m_cardList->setVisible(any);
    m_liveCount->setVisible(any);
    if (any)
        m_liveCount->setText(Text::lobbyLiveRooms(static_cast<qint64>(list.size())));

    // Cards are kept by room id (a repeated id gets a card of its own); cards of rooms that left go
    // first, so the cards that stay move only when the order itself changed.
    std::vector<std::string> keys;
    keys.reserve(list.size());
    std::set<std::string> wanted;
    for (const auto& room : list) {
        std::string key = room->id();
        // The suffix counts up until the key is free: three entries with id "a" get "a", "a" +
        // separator + "1" and "a" + separator + "2". The same list therefore gives the same keys
        // each time, and the cards are found again.
        for (int n = 1; wanted.count(key); ++n)
            key = room->id() + '\x1f' + std::to_string(n);
        wanted.insert(key);
        keys.push_back(std::move(key));
    }
    bool reordered = false;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (wanted.count(it->first)) {
            ++it;
            continue;
        }
        // Deleting the widget also takes it out of m_cardLayout, so the positions compared further
        // down count only the remaining cards.
        delete it->second;
        it = m_cards.erase(it);
        reordered = true;
    }
    for (std::size_t index = 0; index < list.size(); ++index) {
        // A reference into the map: a key without a card is inserted as null, and the assignment
        // below stores the new card under it.
        QWidget*& card = m_cards[keys[index]];
        if (!card) {
            auto* body = new lobby_parts::RoomCardBody;
            // The tap handler asks the body for the id at the time of the tap. The body sits
            // inside the card that holds the handler, so the two go together.
            card = new ui::AppCard(body, {.padding = QMargins(14, 12, 12, 12), .onTap = [this, body] { m_connection.joinRoom(body->roomId()); }},
                                   m_cardList);
            card->setObjectName(QStringLiteral("roomCard"));
        }
        // Both casts rely on the branch above being the place where cards are made, with a
        // RoomCardBody inside an AppCard. Another kind of card in m_cards would break them.
        auto* body = static_cast<lobby_parts::RoomCardBody*>(static_cast<ui::AppCard*>(card)->child());
        if (body->setRoom(*list[index]))
            card->setAccessibleName(body->name() + QStringLiteral(", ") + body->line());
        // A new card has index -1 and so is always inserted. Going from A, B, C to C, A, B moves
        // only C: once it is at 0, A and B already stand at 1 and 2. Working from the front keeps
        // the positions before index final.
        if (m_cardLayout->indexOf(card) != static_cast<int>(index)) {
            reordered = true;
            m_cardLayout->removeWidget(card);
            m_cardLayout->insertWidget(static_cast<int>(index), card);
        }
        card->setVisible(true);
    }
    // Text updates alone leave the tab chain as it is; only added, removed or moved cards require
    // a new one.
    if (reordered)
        updateTabOrder();
}

// Collects the focusable widgets in one list and links each to the next. It reads the cards from
// the layout rather than from m_cards, since the layout holds the order on screen.
void LobbyView::updateTabOrder()
{
    // Reading order: the notice, the room cards as listed, then the two action cards.
    std::vector<QWidget*> chain;
    for (auto* button : m_lostNotice->findChildren<QAbstractButton*>())
        chain.push_back(button);
    for (int i = 0; i < m_cardLayout->count(); ++i) {
        if (QWidget* card = m_cardLayout->itemAt(i)->widget())
            chain.push_back(card);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{m_roomName, m_createButton, m_joinField, m_joinButton})
        chain.push_back(widget);
    // The links are made from front to back, because each call places the second widget right
    // after the first, and the next link builds on that position.
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Called on every resize, so it returns early while the width stays on the same side of the
// threshold. The direction is compared too, so that flag and layout must agree before the work is
// skipped.
void LobbyView::updateLayoutMode()
{
    const bool wide = width() >= kSideBySideWidth;
    if (wide == m_sideBySide && m_columns->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = wide;
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_columns->setContentsMargins(0, wide ? 12 : 0, 0, 0);
    if (wide) {
        m_actionsColumn->setFixedWidth(kActionsWidth);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both must be undone here, or the
        // stacked column would keep its side-by-side width.
        m_actionsColumn->setMinimumWidth(0);
        m_actionsColumn->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_emptyCard->setMinimumHeight(wide ? 300 : 200);
}

// Shared by the button and Enter. A blank name never reaches the connection; the error appears and
// focus returns to the field, where the next edit clears the error again.
void LobbyView::create()
{
    const std::optional<QString> name = roomNameToCreate(m_roomName->text());
    if (!name) {
        setCreateError(Text::lobbyNameRequired());
        m_roomName->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_connection.createRoom(name->toStdString());
}

// Reached from the button, from Enter and from the field's own textChanged once a code is
// complete. The request is worked out before the field is cleared, so clearing it cannot affect
// what is sent.
void LobbyView::joinById()
{
    const JoinRequest request = joinRequestOf(m_joinField->text());
    if (!request.roomId) {
        setJoinError(request.error);
        m_joinField->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_connection.joinRoom(request.roomId->toStdString());
    // Emits textChanged again, nested inside the outer one when a completed code started the join.
    // That inner run also removes any error still shown.
    m_joinField->clear();
    // Focus is dropped only if it lies within the lobby, so a focused widget elsewhere keeps it.
    // With the field unfocused, an Enter pressed after an automatic join does not submit the empty
    // field.
    if (QWidget* focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus)))
        focus->clearFocus();
}

// A field's error is its description to assistive technology, and is announced when it appears.
void LobbyView::announceFieldError(QWidget* field, const std::optional<QString>& error)
{
    // Set before the event is sent, so that a screen reader asking for the description finds the
    // new text. Clearing an error empties the description without an announcement, and a hidden
    // field is not announced either.
    field->setAccessibleDescription(error.value_or(QString()));
    if (error && field->isVisible()) {
        QAccessibleEvent event(field, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void LobbyView::setCreateError(const std::optional<QString>& error)
{
    // Each keystroke asks to clear the error, so this returns at once when none is shown. Setting
    // an error is never skipped: a second failed attempt announces it again.
    if (!error && !m_hasCreateError)
        return;
    m_hasCreateError = error.has_value();
    static_cast<lobby_parts::ActionRow*>(m_createRow)->setError(error);
    announceFieldError(m_roomName, error);
}

void LobbyView::setJoinError(const std::optional<QString>& error)
{
    if (!error && !m_hasJoinError)
        return;
    m_hasJoinError = error.has_value();
    static_cast<lobby_parts::ActionRow*>(m_joinRow)->setError(error);
    announceFieldError(m_joinField, error);
}

// Restyles everything that takes explicit colours. It can run repeatedly, since each step
// overwrites the previous value.
void LobbyView::applyTheme()
{
    const ui::AppTheme& theme = themeOf(this);
    lobby_parts::styleLabel(m_headline, theme.text.headlineMedium, theme.colors.onSurface, true);
    lobby_parts::styleLabel(m_subtitle, theme.text.bodyLarge, theme.colors.onSurfaceVariant);
    lobby_parts::styleLabel(m_roomsTitle, theme.text.titleMedium, theme.colors.onSurface, true);
    lobby_parts::styleLabel(m_liveCount, theme.text.labelLarge, theme.accent.accentText);
    lobby_parts::styleLabel(m_createError, theme.text.bodySmall, theme.colors.error);
    lobby_parts::styleLabel(m_joinError, theme.text.bodySmall, theme.colors.error);
    // These labels are not kept as members and are found by object name, so a renamed label would
    // silently go without its style.
    for (auto* label : findChildren<QLabel*>(QStringLiteral("actionTitle")))
        lobby_parts::styleLabel(label, theme.text.titleSmall, theme.colors.onSurface, true);
    for (auto* label : findChildren<QLabel*>(QStringLiteral("actionLine")))
        lobby_parts::styleLabel(label, theme.text.bodySmall, theme.colors.onSurfaceVariant);
    for (auto* label : findChildren<QLabel*>(QStringLiteral("emptyTitle")))
        lobby_parts::styleLabel(label, theme.text.titleMedium, theme.colors.onSurface, true);
    for (auto* label : findChildren<QLabel*>(QStringLiteral("emptyHint")))
        lobby_parts::styleLabel(label, theme.text.bodyMedium, theme.colors.onSurfaceVariant);
    static_cast<lobby_parts::NoticeCard*>(m_lostNotice)->applyTheme();
    // The style sheet's paddings are known once polished; a card never squeezes its controls below them.
    for (QWidget* control : std::initializer_list<QWidget*>{m_roomName, m_joinField, m_createButton, m_joinButton}) {
        control->ensurePolished();
        control->setMinimumHeight(control->sizeHint().height());
    }
    for (auto* field : {m_roomName, m_joinField}) {
        const QList<QAction*> fieldActions = field->actions();
        // Must match the glyph the constructor gave each field, as this icon replaces the one
        // there. The field's first action is taken to be that icon.
        const char16_t glyph = field == m_roomName ? ui::icons::kMeetingRoom : ui::icons::kTag;
        if (!fieldActions.isEmpty())
            fieldActions.first()->setIcon(lobby_parts::glyphIcon(glyph, theme.colors.onSurfaceVariant));
    }
    m_createButton->setIcon(lobby_parts::glyphIcon(ui::icons::kAdd, theme.colors.onPrimary, 18));
    m_joinButton->setIcon(lobby_parts::glyphIcon(ui::icons::kLogin, theme.colors.onPrimary, 18));
}

void LobbyView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateLayoutMode();
}

void LobbyView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Applied again on show, so the labels, icons and minimum heights match the theme in force
    // when the lobby appears.
    applyTheme();
    // The part of the day is read whenever the lobby comes into view; no timer refreshes it.
    refreshHeadline();
}

} // namespace fc::screens
