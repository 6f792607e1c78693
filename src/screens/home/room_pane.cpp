/*
 * Shows the current room and keeps the page in step with four holders: room, connection, server
 * address and LAN origin. The constructor builds the fixed frame with empty slots; a change in a
 * holder leads to refresh(), which fills the slots through syncRows(), syncCard(), syncInvite()
 * and syncTabOrder(). These compare with what they showed last and rebuild as little as they can,
 * so unchanged widgets survive a refresh. While the pane is hidden, refresh() just sets m_stale
 * and showEvent() catches up. The width is handled apart from this, by updateArrangement().
 */
#include "screens/home/room_pane.h"

#include "l10n/app_localizations.h"
#include "screens/home/room_confirmations.h"
#include "screens/home/room_parts.h"
#include "screens/room/room_join_poster.h"
#include "ui/components/app_pill.h"
#include "ui/components/icons.h"
#include "ui/layout/reading_order.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Member;
using protocol::Ptr;
using protocol::Room;
namespace parts = room_parts;

namespace {

// A bordered card with a leading glyph.
QFrame* borderedCard(const QString& name, char16_t icon, QWidget* parent, QVBoxLayout** textColumn)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    // The selector names this one frame. QLabel is a QFrame too, so a bare QFrame rule would also
    // draw the border around the labels inside the card. The name passed in must therefore work as
    // a style sheet id.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                            .arg(name, parts::css(theme.colors.outlineVariant), parts::css(theme.colors.surfaceContainerLow)));
    // The glyph stands at the top of the row, and the column beside it takes the remaining width.
    // That column is handed back through textColumn for the caller to fill; the card's layout owns
    // it.
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new parts::GlyphLabel(icon, 22, theme.colors.onSurfaceVariant, card), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    row->addLayout(column, 1);
    *textColumn = column;
    return card;
}

QLabel* wrappedText(const QString& text, const ui::TextStyle& style, quint32 color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps a name that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(parts::css(color)));
    return label;
}

// A list entry that opens a page: glyph, title, subtitle and a chevron.
class ListEntryButton final : public QPushButton {
public:
    // The button's own text stays empty and child labels draw the entry. The title and subtitle
    // are therefore also set as accessible name and description, since a screen reader would find
    // no text on the button itself.
    ListEntryButton(char16_t icon, const QString& title, const QString& subtitle, QWidget* parent)
        : QPushButton(parent)
    {
        const ui::AppTheme& theme = ui::themeOf(parent);
        setProperty("variant", QStringLiteral("text"));
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 8, 8, 8);
        row->setSpacing(16);
        row->addWidget(new parts::GlyphLabel(icon, 24, theme.colors.onSurfaceVariant, this));
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        auto* titleLabel = new QLabel(title, this);
        titleLabel->setTextFormat(Qt::PlainText);
        titleLabel->setFont(theme.text.bodyLarge.font());
        titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurface)));
        auto* subtitleLabel = new QLabel(subtitle, this);
        subtitleLabel->setTextFormat(Qt::PlainText);
        subtitleLabel->setFont(theme.text.bodyMedium.font());
        subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurfaceVariant)));
        for (QLabel* label : {titleLabel, subtitleLabel}) {
            // The labels cover much of the button; mouse events have to pass through them so that
            // hovering and pressing act on the button.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        row->addLayout(column, 1);
        row->addWidget(new parts::GlyphLabel(ui::icons::kChevronRight, 24, theme.colors.onSurfaceVariant, this));
    }

    // QPushButton measures its own text and icon, which are empty here. Both hints come from the
    // inner layout instead, so the labels get the room they need.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

} // namespace

RoomPane::RoomPane(RoomPaneInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("RoomPane"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // This label and the scroll area share the outer layout; refresh() shows one of them and hides
    // the other, depending on whether there is a room.
    m_empty = new QLabel(AppLocalizations::roomPaneNoRoom(), this);
    m_empty->setObjectName(QStringLiteral("roomPaneEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurfaceVariant)));
    outer->addWidget(m_empty);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("roomPaneScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);

    // Header: the room's name and the member count.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_name = new ui::ElidedLabel(m_content);
    m_name->setObjectName(QStringLiteral("roomPaneName"));
    // A copy, so that the heavier weight stays with this label and the theme's style is untouched.
    ui::TextStyle nameStyle = theme.text.headlineSmall;
    nameStyle.weight = 700;
    m_name->setFont(nameStyle.font());
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurface)));
    header->addWidget(m_name, 1);
    // A holder for the count pill. refresh() replaces the pill inside it, while the holder keeps
    // its place in the header.
    m_countPill = new QWidget(m_content);
    new QHBoxLayout(m_countPill);
    m_countPill->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_countPill, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // An empty slot between header and columns; syncCard() puts the recovery card here when the
    // room needs one.
    m_cardSlot = new QVBoxLayout;
    m_cardSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cardSlot);

    // The members column, with the room's actions under it.
    auto* members = new QWidget(m_content);
    members->setObjectName(QStringLiteral("roomPaneMembers"));
    auto* membersColumn = new QVBoxLayout(members);
    membersColumn->setContentsMargins(0, 0, 0, 0);
    membersColumn->setSpacing(4);
    auto* membersHeader = new QHBoxLayout;
    membersHeader->addWidget(parts::sectionLabel(AppLocalizations::roomMembersSection(), members));
    membersHeader->addStretch(1);
    auto* disconnectOthers =
        parts::glyphButton(AppLocalizations::roomDisconnectOthers(), ui::icons::kGroupRemove, QStringLiteral("text"), false, members);
    disconnectOthers->setObjectName(QStringLiteral("disconnectOthers"));
    // The confirmation runs as a detached task, so the click handler returns at once. The name
    // given to the task tells it apart from the pane's other tasks.
    connect(disconnectOthers, &QPushButton::clicked, this,
            [this] { startDetached(disconnectOthersWithConfirm(this, m_in), QStringLiteral("disconnect others")); });
    m_disconnectOthers = disconnectOthers;
    membersHeader->addWidget(disconnectOthers);
    membersColumn->addLayout(membersHeader);
    // Holds nothing but the member rows. syncRows() empties and refills it as a whole, and
    // syncTabOrder() reads the row order from it, so other widgets belong in membersColumn.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    membersColumn->addLayout(m_rowsLayout);
    auto* sharing = new ListEntryButton(ui::icons::kFolderShared, AppLocalizations::roomLibrarySharing(),
                                        AppLocalizations::roomLibrarySharingHint(), members);
    sharing->setObjectName(QStringLiteral("librarySharing"));
    // Decided once, here: the callback is part of the inputs the pane was built with.
    sharing->setEnabled(bool(m_in.openLibrarySharing));
    if (!sharing->isEnabled()) {
        // Not offered yet where no page is wired to it: shown dimmed, as a disabled control.
        auto* dim = new QGraphicsOpacityEffect(sharing);
        dim->setOpacity(0.38);
        sharing->setGraphicsEffect(dim);
    }
    connect(sharing, &QPushButton::clicked, this, [this] {
        if (m_in.openLibrarySharing)
            m_in.openLibrarySharing(this);
    });
    membersColumn->addWidget(sharing);
    membersColumn->addSpacing(12);
    auto* actions = new QWidget(members);
    // This name, like those of the sharing entry and the members column, is used by findChild()
    // later on. Renaming one here without the lookup would make the lookup return null.
    actions->setObjectName(QStringLiteral("roomPaneActions"));
    auto* actionsRow = new ui::WrapRowLayout(12, actions);
    actionsRow->setLineAlignment(Qt::AlignLeading);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    auto* leave = parts::glyphButton(AppLocalizations::homeLeaveRoom(), ui::icons::kLogout, QStringLiteral("outlined"), false, actions);
    leave->setObjectName(QStringLiteral("leaveRoom"));
    connect(leave, &QPushButton::clicked, this,
            [this] { startDetached(leaveRoomWithConfirm(this, m_in), QStringLiteral("leave room")); });
    auto* close = parts::glyphButton(AppLocalizations::roomCloseRoom(), ui::icons::kNoMeetingRoom, QStringLiteral("text"), true, actions);
    close->setObjectName(QStringLiteral("closeRoom"));
    connect(close, &QPushButton::clicked, this,
            [this] { startDetached(closeRoomWithConfirm(this, m_in), QStringLiteral("close room")); });
    actionsRow->addWidget(leave);
    actionsRow->addWidget(close);
    membersColumn->addWidget(actions);

    // The invite column.
    m_inviteColumn = new QWidget(m_content);
    m_inviteColumn->setObjectName(QStringLiteral("roomPaneInvite"));
    auto* inviteColumn = new QVBoxLayout(m_inviteColumn);
    inviteColumn->setContentsMargins(0, 0, 0, 0);
    inviteColumn->setSpacing(8);
    inviteColumn->addWidget(parts::sectionLabel(AppLocalizations::roomInviteSection(), m_inviteColumn));
    // syncInvite() puts the link and code block here, below the section label that stays.
    m_inviteSlot = new QVBoxLayout;
    m_inviteSlot->setContentsMargins(0, 0, 0, 0);
    inviteColumn->addLayout(m_inviteSlot);

    // Starts stacked, invitation first, to match the initial false of m_sideBySide.
    // updateArrangement() acts on a difference from that flag, so the two must agree from the
    // start.
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_columns->setSpacing(24);
    m_columns->addWidget(m_inviteColumn);
    m_columns->addWidget(members);
    column->addLayout(m_columns);
    column->addStretch(1);
    // The scroll area takes ownership of the content. Its layout has to be in place before this
    // call, or the content would not show.
    m_scroll->setWidget(m_content);

    connect(&m_in.room, &StateHolder::changed, this, &RoomPane::refresh);
    connect(&m_in.connection, &StateHolder::changed, this, &RoomPane::refresh);
    connect(&m_in.serverUrl, &StateHolder::changed, this, &RoomPane::refresh);
    connect(&m_in.lanOrigin, &StateHolder::changed, this, &RoomPane::refresh);
    // Asked after the connections are made, so an answer reaches refresh() as a change and the
    // invitation link can pick up the LAN origin.
    askForLanOrigin(m_in.lanOrigin);
    // A pane under construction is not visible yet, so this call leaves it marked stale and the
    // first real fill comes with showEvent(). Until then model() is empty and rows() returns an
    // empty list.
    refresh();
}

RoomPane::~RoomPane() = default;

QList<MemberRow*> RoomPane::rows() const
{
    QList<MemberRow*> rows;
    // Goes through m_rowOrder because the map is sorted by connection id. at() would throw for an
    // id without a row; syncRows() prevents that by leaving both with the same ids.
    for (const std::string& conn : m_rowOrder)
        rows.append(m_rows.at(conn));
    return rows;
}

void RoomPane::showEvent(QShowEvent* event)
{
    // Qt already counts the widget as visible when this event arrives, so refresh() passes its
    // visibility check from here. If nothing changed while the pane was hidden, m_stale is false
    // and the work is skipped.
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void RoomPane::refresh()
{
    // A pane that is not on screen (another tab) does no work for a change it cannot show.
    m_stale = !isVisible();
    if (m_stale)
        return;
    const Ptr<Room>& room = m_in.room.value();
    m_empty->setVisible(!room);
    m_scroll->setVisible(room != nullptr);
    if (!room) {
        // An empty model differs from any new one, so the next room gets its header and card
        // checked afresh. Rows and invitation stay behind the hidden scroll area and are
        // reconciled when a room returns.
        m_model.reset();
        return;
    }
    RoomPaneModel model = roomPaneModel(*room, m_in.connection.value().connId());
    // The model covers name, count, card and the visibility of one button. Everything inside this
    // block depends on nothing else, so an equal model lets it be skipped.
    if (model != m_model) {
        if (!m_model || m_model->memberCount != model.memberCount) {
            // Taking the item out of the layout frees the item but not its widget, so the old pill
            // is deleted separately below. On the first run takeAt() returns null, and deleting
            // null does nothing.
            delete m_countPill->layout()->takeAt(0);
            for (QWidget* old : m_countPill->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                delete old;
            auto* pill = new ui::AppPill({.label = model.memberCount,
                                         .icon = std::nullopt,
                                         .tone = ui::AppPillTone::neutral,
                                         .color = std::nullopt,
                                         .onTap = {},
                                         .tooltip = std::nullopt},
                                        m_countPill);
            pill->setObjectName(QStringLiteral("roomMemberCount"));
            pill->setAccessibleName(model.memberCount);
            m_countPill->layout()->addWidget(pill);
        }
        m_name->setFullText(model.name);
        m_disconnectOthers->setVisible(model.showsDisconnectOthers);
        // Stored before syncCard(), which reads m_model. The local model is moved from and must
        // not be read after this line.
        m_model = std::move(model);
        syncCard();
    }
    // Rows and invitation are checked even when the model is equal: a member's title or share
    // level, the join code or the LAN origin can change without altering the model.
    syncRows(*room);
    syncInvite(*room);
    // Comes last because a new row or invitation enters Qt's focus chain at its end and has to be
    // moved to its place.
    syncTabOrder();
}

void RoomPane::syncRows(const Room& room)
{
    // Works in three steps: update or create a row per member, delete rows whose member left, then
    // lay the rows out again if the order differs. With rows A, B and a room that now holds B, C,
    // row B is updated in place, C is created, A is deleted, and the layout is refilled as B, C.
    std::vector<std::string> order;
    for (const Ptr<Member>& member : room.members()) {
        // Null entries are skipped, and of several members with one connection id the first
        // counts. A second one would put the same row into the layout twice.
        if (!member || std::find(order.begin(), order.end(), member->connId()) != order.end())
            continue;
        order.push_back(member->connId());
        if (auto found = m_rows.find(member->connId()); found != m_rows.end())
            found->second->setMember(member);
        else
            m_rows[member->connId()] = new MemberRow(m_in, member, false, m_content);
    }
    // erase() returns the following entry, so the iterator is advanced by hand only when the row
    // stays. The row is deleted before its entry, while the pointer is still at hand.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            delete it->second;
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // An unchanged order leaves the layout alone. Otherwise the layout items are deleted, which
    // keeps the row widgets alive, and the rows are added again in the new order.
    if (order != m_rowOrder) {
        while (m_rowsLayout->count() > 0)
            delete m_rowsLayout->takeAt(0);
        for (const std::string& conn : order) {
            m_rowsLayout->addWidget(m_rows[conn]);
            // A widget created under a parent that is already visible stays hidden until it is
            // shown.
            m_rows[conn]->show();
        }
        m_rowOrder = std::move(order);
    }
}

void RoomPane::syncCard()
{
    const RoomPaneModel& model = *m_model;
    // The card is kept when its kind, label and button are the same as last time. Without a card
    // m_card is null, so this test fails and the code below runs again, with nothing to delete and
    // an early return.
    if (m_card && m_cardKind == model.card && m_cardLabel == model.reconnectingLabel && m_cardPlayHere == model.canPlayHere)
        return;
    // m_card is a QPointer and turns null with the deletion, so the return for RecoveryCard::none
    // leaves no dangling pointer.
    delete m_card;
    m_cardKind = model.card;
    m_cardLabel = model.reconnectingLabel;
    m_cardPlayHere = model.canPlayHere;
    if (model.card == RecoveryCard::none)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QVBoxLayout* text = nullptr;
    QFrame* card = nullptr;
    // RecoveryCard::none has returned above, which leaves the branch below to noMaster.
    if (model.card == RecoveryCard::masterReconnecting) {
        card = borderedCard(QStringLiteral("masterReconnectingCard"), ui::icons::kSync, m_content, &text);
        auto* line = wrappedText(audioReconnectingText(model.reconnectingLabel), theme.text.titleSmall, theme.colors.onSurface, card);
        line->setObjectName(QStringLiteral("masterReconnectingText"));
        text->addWidget(line);
        text->addWidget(
            wrappedText(AppLocalizations::masterReconnectingDetail(), theme.text.bodyMedium, theme.colors.onSurfaceVariant, card));
        // A live region: a screen reader announces the card as it appears.
        card->setAccessibleName(audioReconnectingText(model.reconnectingLabel));
        card->setAccessibleDescription(AppLocalizations::masterReconnectingDetail());
    } else {
        card = borderedCard(QStringLiteral("noMasterRecoveryCard"), ui::icons::kCast, m_content, &text);
        // The sentence mentions playing here only when the card also offers the button for it.
        const QString sentence =
            model.canPlayHere ? AppLocalizations::noMasterChooseOrPlayHere() : AppLocalizations::noMasterChooseFromList();
        text->addWidget(wrappedText(sentence, theme.text.bodyMedium, theme.colors.onSurface, card));
        card->setAccessibleName(sentence);
        if (model.canPlayHere) {
            auto* playHere = parts::glyphButton(AppLocalizations::playAudioHere(), ui::icons::kSpeaker, QString(), false, card);
            playHere->setObjectName(QStringLiteral("recoveryPlayHere"));
            // The button is the connection's context, so the connection ends with the card. The
            // hand-off starts from the button, which also decides between the phone layout and the
            // other one.
            connect(playHere, &QPushButton::clicked, playHere, [this, playHere] {
                startDetached(moveAudioHere(playHere, m_in.handoff(), isPhoneHandoffLayout(playHere)),
                              QStringLiteral("audio hand-off"));
            });
            text->addWidget(playHere, 0, Qt::AlignLeft);
        }
    }
    m_card = card;
    m_cardSlot->addWidget(card);
    card->show();
    // The alert follows show(), so the card is on screen when it is announced. It is sent when a
    // card is built; a refresh that keeps the card does not repeat it.
    if (model.card == RecoveryCard::masterReconnecting && QAccessible::isActive()) {
        QAccessibleEvent event(card, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void RoomPane::syncInvite(const Room& room)
{
    // While the LAN origin is loading, the link is built without it. When the origin arrives,
    // refresh() comes here again and the block is replaced if the link turned out different.
    const QString link = roomJoinLink(m_in.serverUrl.value(), knownLanOrigin(m_in.lanOrigin), room.id());
    const std::optional<QString> code = joinCodeOf(room);
    // The check of m_invite makes the first run build the block even if link and code equal the
    // initial empty values.
    if (m_invite && link == m_inviteLink && code == m_inviteCode)
        return;
    // The block gets its link and code at construction, so a change replaces it as a whole.
    delete m_invite;
    m_inviteLink = link;
    m_inviteCode = code;
    auto* invite = new RoomInviteBlock(link, code, kRoomPaneQrSize, m_inviteColumn);
    m_invite = invite;
    m_inviteSlot->addWidget(invite);
    invite->show();
}

void RoomPane::syncTabOrder()
{
    // Top down as read: the invite (join code, link), the members, the library sharing; the room's
    // actions last, "Disconnect others" after Leave and Close.
    QWidget* members = m_content->findChild<QWidget*>(QStringLiteral("roomPaneMembers"));
    // The invitation leads in both arrangements, also when it stands at the right, so turning to
    // two columns does not change the tab order.
    QList<QWidget*> parts{m_inviteColumn};
    // Read from the layout, which holds the rows in room order; m_rows would give them sorted by
    // connection id.
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (QWidget* row = m_rowsLayout->itemAt(i)->widget())
            parts << row;
    }
    parts << members->findChild<QWidget*>(QStringLiteral("librarySharing"))
          << members->findChild<QWidget*>(QStringLiteral("roomPaneActions")) << m_disconnectOthers;
    ui::chainTabOrder(parts);
}

void RoomPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateArrangement();
}

void RoomPane::updateArrangement()
{
    // Measured on the pane itself, not on the scrolled content, whose width can shrink when a
    // vertical scroll bar appears.
    const bool side = width() >= kRoomPaneSideBySideWidth;
    // Made stacked; rearranged only when the side of 720 px changes.
    if (side == m_sideBySide)
        return;
    m_sideBySide = side;
    QWidget* members = m_content->findChild<QWidget*>(QStringLiteral("roomPaneMembers"));
    // Both are taken out first because a box layout places widgets in the order they were added,
    // and that order differs between the arrangements. Removing a widget from the layout neither
    // deletes nor hides it.
    m_columns->removeWidget(members);
    m_columns->removeWidget(m_inviteColumn);
    if (side) {
        m_columns->setDirection(QBoxLayout::LeftToRight);
        m_columns->setSpacing(kRoomPaneColumnGap);
        // Sets the minimum and the maximum width together. The stacked branch has to undo both, or
        // the invitation would keep this width there.
        m_inviteColumn->setFixedWidth(kRoomPaneInviteWidth);
        // The members take the width left over by the fixed invitation column.
        m_columns->addWidget(members, 1, Qt::AlignTop);
        m_columns->addWidget(m_inviteColumn, 0, Qt::AlignTop);
    } else {
        m_columns->setDirection(QBoxLayout::TopToBottom);
        m_columns->setSpacing(24);
        m_inviteColumn->setMinimumWidth(0);
        m_inviteColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        m_columns->addWidget(m_inviteColumn);
        m_columns->addWidget(members);
    }
}

} // namespace fc::screens
