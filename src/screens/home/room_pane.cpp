#include "screens/home/room_pane.h"

#include "l10n/app_localizations.h"
#include "screens/home/room_parts.h"
#include "screens/room/room_join_poster.h"
#include "ui/components/app_pill.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"
#include "util/room/member_labels.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Member;
using protocol::Ptr;
using protocol::Room;
namespace parts = room_parts;

namespace {

constexpr int kBadgeTextSize = 11;

std::optional<QString> knownLanOrigin(const AsyncValue<std::optional<QString>>& origin)
{
    // The LAN origin counts only once known: none while it loads or after a failure.
    return origin.isLoading() ? std::nullopt : origin.value().value_or(std::nullopt);
}

void askForLanOrigin(AsyncValue<std::optional<QString>>& origin)
{
    if (origin.hasStarted())
        return;
    startDetached([](QCoro::Task<std::optional<QString>> asking) -> QCoro::Task<> { co_await std::move(asking); }(origin.future()),
                  QStringLiteral("lan origin"));
}

std::optional<QString> joinCodeOf(const Room& room)
{
    if (!room.joinCode())
        return std::nullopt;
    return QString::fromStdString(*room.joinCode());
}

// The overlay (dialog) a widget stands in, or null.
ui::ModalOverlay* enclosingOverlay(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* overlay = qobject_cast<ui::ModalOverlay*>(w))
            return overlay;
    }
    return nullptr;
}

// A small pill: 11 px text on the strongest surface tone, or on its own colour at 16 %.
QLabel* badge(const QString& text, quint32 foreground, quint32 background, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = ui::themeOf(parent).text.labelSmall.font();
    font.setPixelSize(kBadgeTextSize);
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 8px;")
                             .arg(parts::css(foreground), parts::css(background)));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

char16_t deviceGlyph(MemberRowModel::DeviceIcon icon)
{
    switch (icon) {
    case MemberRowModel::DeviceIcon::desktop: return parts::glyph::kDesktop;
    case MemberRowModel::DeviceIcon::tablet: return parts::glyph::kTablet;
    case MemberRowModel::DeviceIcon::phone: return parts::glyph::kPhone;
    }
    return parts::glyph::kDesktop;
}

char16_t actionGlyph(MemberAction action, bool removeWording)
{
    switch (action) {
    case MemberAction::copyDetails: return parts::glyph::kCopy;
    case MemberAction::playHere: return parts::glyph::kSpeaker;
    case MemberAction::disconnect: return removeWording ? parts::glyph::kPersonRemove : parts::glyph::kLinkOff;
    }
    return parts::glyph::kCopy;
}

// A bordered card with a leading glyph.
QFrame* borderedCard(const QString& name, char16_t icon, QWidget* parent, QVBoxLayout** textColumn)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; background: %3; }")
                            .arg(name, parts::css(theme.colors.outlineVariant), parts::css(theme.colors.surfaceContainerLow)));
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
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;").arg(parts::css(color)));
    return label;
}

// A list entry that opens a page: glyph, title, subtitle and a chevron.
class ListEntryButton final : public QPushButton {
public:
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
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            column->addWidget(label);
        }
        row->addLayout(column, 1);
        row->addWidget(new parts::GlyphLabel(parts::glyph::kChevronRight, 24, theme.colors.onSurfaceVariant, this));
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

// A scroll area as tall as its content at its width (up to what its window leaves), so rows whose
// badges wrap are not cut.
class FittingScrollArea final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const QWidget* inner = widget();
        if (!inner)
            return {};
        const int innerWidth = width() - 2 * frameWidth();
        const int forWidth = inner->hasHeightForWidth() && innerWidth > 0 ? inner->heightForWidth(innerWidth) : -1;
        const int height = forWidth > 0 ? forWidth : inner->sizeHint().height();
        return {inner->sizeHint().width() + 2 * frameWidth(), height + 2 * frameWidth()};
    }
};

// Every text is taken by value and every argument of an await is a named value: this compiler may
// destroy a temporary of an awaited full-expression twice.
QCoro::Task<bool> confirmRoomAction(QWidget* context, QString title, QString body, QString confirmLabel)
{
    const QString cancel = AppLocalizations::cancelButton();
    co_return co_await ui::confirmAppAlert(context, title, body, cancel, confirmLabel, ui::AlertAction::Style::errorText);
}

} // namespace

// ---- MemberRow -------------------------------------------------------------------------------------

MemberRow::MemberRow(RoomPaneInputs inputs, Ptr<Member> member, bool inDialog, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_member(std::move(member))
    , m_inDialog(inDialog)
{
    setObjectName(QStringLiteral("MemberRow"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 4, 8);
    row->setSpacing(16);
    m_icon = new parts::GlyphLabel(parts::glyph::kDesktop, 24, theme.colors.onSurfaceVariant, this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new ui::ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("memberTitle"));
    m_title->setToolTipRule(ui::ElidedLabel::ToolTip::always);
    m_title->setFont(theme.text.bodyLarge.font());
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurface)));
    column->addWidget(m_title);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("memberSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(theme.text.bodyMedium.font());
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurfaceVariant)));
    column->addWidget(m_subtitle);
    m_badges = new QWidget(this);
    m_badges->setObjectName(QStringLiteral("memberBadges"));
    auto* badges = new ui::WrapRowLayout(6, m_badges);
    badges->setLineAlignment(Qt::AlignLeading);
    badges->setContentsMargins(0, 4, 0, 0);
    column->addWidget(m_badges);
    row->addLayout(column, 1);

    auto* menu = new QToolButton(this);
    menu->setObjectName(QStringLiteral("memberMenu"));
    menu->setIcon(parts::glyphIcon(parts::glyph::kMoreVert, 22, theme.colors.onSurfaceVariant));
    menu->setIconSize(QSize(22, 22));
    menu->setToolTip(AppLocalizations::memberActions());
    menu->setAccessibleName(AppLocalizations::memberActions());
    menu->setFixedSize(44, 44);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setFocusPolicy(Qt::StrongFocus);
    connect(menu, &QToolButton::clicked, this, [this] { startDetached(openMenu(), QStringLiteral("member menu")); });
    m_menuButton = menu;
    row->addWidget(menu, 0, Qt::AlignVCenter);

    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(kOfflineRowOpacity);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);

    connect(&m_in.room, &StateHolder::changed, this, &MemberRow::refresh);
    connect(&m_in.connection, &StateHolder::changed, this, &MemberRow::refresh);
    refresh();
}

void MemberRow::setMember(Ptr<Member> member)
{
    if (!member || member == m_member)
        return;
    m_member = std::move(member);
    refresh();
}

void MemberRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_stale)
        refresh();
}

void MemberRow::refresh()
{
    // A row that is not on screen does no work for a change it cannot show.
    m_stale = !isVisible() && m_built;
    if (m_stale)
        return;
    const Ptr<Room>& room = m_in.room.value();
    static const protocol::PtrList<Member> none;
    MemberRowModel model = memberRowModel(*m_member, m_in.connection.value().connId(), room ? room->members() : none,
                                          m_in.scheduler.clock().wallMs());
    if (m_built && model == m_model)
        return;
    m_built = true;
    m_model = std::move(model);
    const ui::AppTheme& theme = ui::themeOf(this);
    m_icon->setGlyph(deviceGlyph(m_model.icon));
    m_title->setFullText(m_model.title);
    m_subtitle->setText(m_model.subtitle);

    // The badges are few and small: made anew when the row changes.
    for (QWidget* old : m_badges->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    QStringList badgeTexts;
    const auto add = [&](QLabel* label) {
        m_badges->layout()->addWidget(label);
        badgeTexts.append(label->text());
    };
    const quint32 strongest = theme.colors.surfaceContainerHighest;
    if (m_model.self)
        add(badge(AppLocalizations::memberBadgeThisDevice(), theme.colors.onSurface, strongest, true, m_badges));
    if (m_model.playingAudio)
        add(badge(AppLocalizations::memberBadgePlayingAudio(), theme.colors.onSurface, strongest, true, m_badges));
    if (m_model.shareBadge) {
        const quint32 color = m_model.shareWrite ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
        add(badge(*m_model.shareBadge, color, ui::withOpacity(color, 0.16), false, m_badges));
    }
    if (m_model.offlinePill)
        add(badge(*m_model.offlinePill, theme.colors.onSurfaceVariant, strongest, false, m_badges));
    m_badges->setVisible(!badgeTexts.isEmpty());
    for (QWidget* child : m_badges->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->show();

    m_fade->setEnabled(m_model.faded());
    setAccessibleName(m_model.title);
    setAccessibleDescription((QStringList{m_model.subtitle} + badgeTexts).join(QStringLiteral(", ")));
    updateGeometry();
}

QCoro::Task<> MemberRow::openMenu()
{
    QList<ui::AppMenuItem> items;
    for (const MemberAction action : m_model.actions) {
        ui::AppMenuItem item;
        item.label = memberActionLabel(action, m_model.removeWording);
        item.value = int(action);
        item.icon = actionGlyph(action, m_model.removeWording);
        item.destructive = action == MemberAction::disconnect;
        items.append(item);
    }
    const QPointer<MemberRow> guard(this);
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(m_menuButton, std::move(items));
    if (!chosen || !guard)
        co_return;
    co_await runAction(MemberAction(chosen->toInt()));
}

QCoro::Task<> MemberRow::runAction(MemberAction action)
{
    Ptr<Member> member = m_member;
    switch (action) {
    case MemberAction::copyDetails:
        QGuiApplication::clipboard()->setText(memberDebugDetails(*member));
        co_return;
    case MemberAction::playHere: {
        const QPointer<MemberRow> guard(this);
        const bool inDialog = m_inDialog;
        const AudioHandoffInputs handoff = m_in.handoff();
        const bool force = isPhoneHandoffLayout(this);
        Ptr<Member> target = member;
        const bool sent = co_await moveAudioTo(this, handoff, force, std::move(target));
        // Only a request that went out closes the members dialog; otherwise it stays for another try.
        if (sent && inDialog && guard) {
            if (ui::ModalOverlay* dialog = enclosingOverlay(this))
                dialog->dismiss();
        }
        co_return;
    }
    case MemberAction::disconnect:
        if (!m_in.connection.disconnectMember(member->connId()))
            ui::showRoomChangeNotSaved(this);
        co_return;
    }
}

void MemberRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (hasFocus() || m_menuButton->hasFocus())
        p.fillRect(rect(), QColor::fromRgba(ui::withOpacity(ui::themeOf(this).colors.onSurface, 0.04)));
}

// ---- RoomPane --------------------------------------------------------------------------------------

RoomPane::RoomPane(RoomPaneInputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("RoomPane"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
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
    ui::TextStyle nameStyle = theme.text.headlineSmall;
    nameStyle.weight = 700;
    m_name->setFont(nameStyle.font());
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurface)));
    header->addWidget(m_name, 1);
    m_countPill = new QWidget(m_content);
    new QHBoxLayout(m_countPill);
    m_countPill->layout()->setContentsMargins(0, 0, 0, 0);
    header->addWidget(m_countPill, 0, Qt::AlignVCenter);
    column->addLayout(header);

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
        parts::glyphButton(AppLocalizations::roomDisconnectOthers(), parts::glyph::kGroupRemove, QStringLiteral("text"), false, members);
    disconnectOthers->setObjectName(QStringLiteral("disconnectOthers"));
    connect(disconnectOthers, &QPushButton::clicked, this,
            [this] { startDetached(disconnectOthersWithConfirm(this, m_in), QStringLiteral("disconnect others")); });
    m_disconnectOthers = disconnectOthers;
    membersHeader->addWidget(disconnectOthers);
    membersColumn->addLayout(membersHeader);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setSpacing(0);
    membersColumn->addLayout(m_rowsLayout);
    auto* sharing = new ListEntryButton(parts::glyph::kFolderShared, AppLocalizations::roomLibrarySharing(),
                                        AppLocalizations::roomLibrarySharingHint(), members);
    sharing->setObjectName(QStringLiteral("librarySharing"));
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
    actions->setObjectName(QStringLiteral("roomPaneActions"));
    auto* actionsRow = new ui::WrapRowLayout(12, actions);
    actionsRow->setLineAlignment(Qt::AlignLeading);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    auto* leave = parts::glyphButton(AppLocalizations::homeLeaveRoom(), parts::glyph::kLogout, QStringLiteral("outlined"), false, actions);
    leave->setObjectName(QStringLiteral("leaveRoom"));
    connect(leave, &QPushButton::clicked, this,
            [this] { startDetached(leaveRoomWithConfirm(this, m_in), QStringLiteral("leave room")); });
    auto* close = parts::glyphButton(AppLocalizations::roomCloseRoom(), parts::glyph::kDoorClosed, QStringLiteral("text"), true, actions);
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
    m_inviteSlot = new QVBoxLayout;
    m_inviteSlot->setContentsMargins(0, 0, 0, 0);
    inviteColumn->addLayout(m_inviteSlot);

    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_columns->setSpacing(24);
    m_columns->addWidget(m_inviteColumn);
    m_columns->addWidget(members);
    column->addLayout(m_columns);
    column->addStretch(1);
    m_scroll->setWidget(m_content);

    connect(&m_in.room, &StateHolder::changed, this, &RoomPane::refresh);
    connect(&m_in.connection, &StateHolder::changed, this, &RoomPane::refresh);
    connect(&m_in.serverUrl, &StateHolder::changed, this, &RoomPane::refresh);
    connect(&m_in.lanOrigin, &StateHolder::changed, this, &RoomPane::refresh);
    askForLanOrigin(m_in.lanOrigin);
    refresh();
}

RoomPane::~RoomPane() = default;

QList<MemberRow*> RoomPane::rows() const
{
    QList<MemberRow*> rows;
    for (const std::string& conn : m_rowOrder)
        rows.append(m_rows.at(conn));
    return rows;
}

void RoomPane::showEvent(QShowEvent* event)
{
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
        m_model.reset();
        return;
    }
    RoomPaneModel model = roomPaneModel(*room, m_in.connection.value().connId());
    if (model != m_model) {
        if (!m_model || m_model->memberCount != model.memberCount) {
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
        m_model = std::move(model);
        syncCard();
    }
    syncRows(*room);
    syncInvite(*room);
}

void RoomPane::syncRows(const Room& room)
{
    std::vector<std::string> order;
    for (const Ptr<Member>& member : room.members()) {
        if (!member || std::find(order.begin(), order.end(), member->connId()) != order.end())
            continue;
        order.push_back(member->connId());
        if (auto found = m_rows.find(member->connId()); found != m_rows.end())
            found->second->setMember(member);
        else
            m_rows[member->connId()] = new MemberRow(m_in, member, false, m_content);
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            delete it->second;
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    if (order != m_rowOrder) {
        while (m_rowsLayout->count() > 0)
            delete m_rowsLayout->takeAt(0);
        for (const std::string& conn : order) {
            m_rowsLayout->addWidget(m_rows[conn]);
            m_rows[conn]->show();
        }
        m_rowOrder = std::move(order);
    }
}

void RoomPane::syncCard()
{
    const RoomPaneModel& model = *m_model;
    if (m_card && m_cardKind == model.card && m_cardLabel == model.reconnectingLabel && m_cardPlayHere == model.canPlayHere)
        return;
    delete m_card;
    m_cardKind = model.card;
    m_cardLabel = model.reconnectingLabel;
    m_cardPlayHere = model.canPlayHere;
    if (model.card == RecoveryCard::none)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QVBoxLayout* text = nullptr;
    QFrame* card = nullptr;
    if (model.card == RecoveryCard::masterReconnecting) {
        card = borderedCard(QStringLiteral("masterReconnectingCard"), parts::glyph::kSync, m_content, &text);
        auto* line = wrappedText(audioReconnectingText(model.reconnectingLabel), theme.text.titleSmall, theme.colors.onSurface, card);
        line->setObjectName(QStringLiteral("masterReconnectingText"));
        text->addWidget(line);
        text->addWidget(
            wrappedText(AppLocalizations::masterReconnectingDetail(), theme.text.bodyMedium, theme.colors.onSurfaceVariant, card));
        // A live region: a screen reader announces the card as it appears.
        card->setAccessibleName(audioReconnectingText(model.reconnectingLabel));
        card->setAccessibleDescription(AppLocalizations::masterReconnectingDetail());
    } else {
        card = borderedCard(QStringLiteral("noMasterRecoveryCard"), parts::glyph::kCast, m_content, &text);
        const QString sentence =
            model.canPlayHere ? AppLocalizations::noMasterChooseOrPlayHere() : AppLocalizations::noMasterChooseFromList();
        text->addWidget(wrappedText(sentence, theme.text.bodyMedium, theme.colors.onSurface, card));
        card->setAccessibleName(sentence);
        if (model.canPlayHere) {
            auto* playHere = parts::glyphButton(AppLocalizations::playAudioHere(), parts::glyph::kSpeaker, QString(), false, card);
            playHere->setObjectName(QStringLiteral("recoveryPlayHere"));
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
    if (model.card == RecoveryCard::masterReconnecting && QAccessible::isActive()) {
        QAccessibleEvent event(card, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void RoomPane::syncInvite(const Room& room)
{
    const QString link = roomJoinLink(m_in.serverUrl.value(), knownLanOrigin(m_in.lanOrigin), room.id());
    const std::optional<QString> code = joinCodeOf(room);
    if (m_invite && link == m_inviteLink && code == m_inviteCode)
        return;
    delete m_invite;
    m_inviteLink = link;
    m_inviteCode = code;
    auto* invite = new RoomInviteBlock(link, code, kRoomPaneQrSize, m_inviteColumn);
    m_invite = invite;
    m_inviteSlot->addWidget(invite);
    invite->show();
}

void RoomPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateArrangement();
}

void RoomPane::updateArrangement()
{
    const bool side = width() >= kRoomPaneSideBySideWidth;
    // Made stacked; rearranged only when the side of 720 px changes.
    if (side == m_sideBySide)
        return;
    m_sideBySide = side;
    QWidget* members = m_content->findChild<QWidget*>(QStringLiteral("roomPaneMembers"));
    m_columns->removeWidget(members);
    m_columns->removeWidget(m_inviteColumn);
    if (side) {
        m_columns->setDirection(QBoxLayout::LeftToRight);
        m_columns->setSpacing(kRoomPaneColumnGap);
        m_inviteColumn->setFixedWidth(kRoomPaneInviteWidth);
        m_columns->addWidget(members, 1, Qt::AlignTop);
        m_columns->addWidget(m_inviteColumn, 0, Qt::AlignTop);
        setTabOrder(members, m_inviteColumn);
    } else {
        m_columns->setDirection(QBoxLayout::TopToBottom);
        m_columns->setSpacing(24);
        m_inviteColumn->setMinimumWidth(0);
        m_inviteColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        m_columns->addWidget(m_inviteColumn);
        m_columns->addWidget(members);
    }
}

// ---- Confirmations ---------------------------------------------------------------------------------

QCoro::Task<> leaveRoomWithConfirm(QWidget* context, RoomPaneInputs inputs)
{
    const QPointer<QWidget> guard(context);
    const Ptr<Room> room = inputs.room.value();
    if (!room)
        co_return;
    if (deviceHasRoomAudio(*room, inputs.connection.value().connId())) {
        QString title = AppLocalizations::leaveRoomConfirmTitle();
        QString body = AppLocalizations::leaveRoomConfirmBody();
        QString label = AppLocalizations::homeLeaveRoom();
        const bool confirmed = co_await confirmRoomAction(context, std::move(title), std::move(body), std::move(label));
        if (!confirmed || !guard)
            co_return;
    }
    inputs.connection.leaveRoom();
}

QCoro::Task<> closeRoomWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction)
{
    const QPointer<QWidget> guard(context);
    QString title = AppLocalizations::closeRoomConfirmTitle();
    QString body = AppLocalizations::closeRoomConfirmBody();
    QString label = AppLocalizations::roomCloseRoom();
    const bool confirmed = co_await confirmRoomAction(context, std::move(title), std::move(body), std::move(label));
    if (!confirmed || !guard)
        co_return;
    // Not sent: the room is still open; the dialog that asked stays for another try.
    if (!inputs.connection.closeRoom()) {
        ui::showRoomChangeNotSaved(context);
        co_return;
    }
    if (afterAction)
        afterAction();
}

QCoro::Task<> disconnectOthersWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction)
{
    const QPointer<QWidget> guard(context);
    QString title = AppLocalizations::disconnectOthersConfirmTitle();
    QString body = AppLocalizations::disconnectOthersConfirmBody();
    QString label = AppLocalizations::roomDisconnectOthers();
    const bool confirmed = co_await confirmRoomAction(context, std::move(title), std::move(body), std::move(label));
    if (!confirmed || !guard)
        co_return;
    if (!inputs.connection.disconnectOthers()) {
        ui::showRoomChangeNotSaved(context);
        co_return;
    }
    if (afterAction)
        afterAction();
}

// ---- Dialogs ---------------------------------------------------------------------------------------

namespace {

constexpr int kDialogPadding = 24;
constexpr int kDialogWindowMargin = 8;

// Places a dialog whose content is `contentWidth(window width)` wide: the panel adds its padding
// where the window leaves room for it, and never leaves the window.
ui::ModalOverlay::Placement dialogPlacement(std::function<int(int)> contentWidth, QWidget* content, QVBoxLayout* margins)
{
    return [contentWidth = std::move(contentWidth), content = QPointer<QWidget>(content), margins](const QRect& area,
                                                                                                     const QSize&) {
        const int inner = contentWidth(area.width());
        const int panelWidth = qMin(inner + 2 * kDialogPadding, area.width() - 2 * kDialogWindowMargin);
        const int side = qMax(0, (panelWidth - inner) / 2);
        int height = 0;
        if (content) {
            margins->setContentsMargins(side, 0, side, 0);
            content->setFixedWidth(panelWidth);
            margins->activate();
            const int forWidth = content->heightForWidth(panelWidth);
            // The panel's own top and bottom padding around the content.
            height = (forWidth > 0 ? forWidth : content->sizeHint().height()) + 24 + 20;
        }
        height = qMin(height, area.height() - 2 * kDialogPadding);
        return QRect(area.x() + (area.width() - panelWidth) / 2, area.y() + (area.height() - height) / 2, panelWidth, height);
    };
}

QLabel* dialogTitle(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(theme.text.headlineSmall.font());
    title->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurface)));
    return title;
}

// Restarts a 10 s timer on every pointer press over the dialog and closes the dialog when it
// fires. The presses still reach the dialog's controls: it only watches them.
class AutoDismiss final : public QObject {
public:
    AutoDismiss(Scheduler& scheduler, ui::ModalOverlay* dialog)
        : QObject(dialog)
        , m_scheduler(scheduler)
        , m_dialog(dialog)
    {
        qApp->installEventFilter(this);
        arm();
    }
    ~AutoDismiss() override { qApp->removeEventFilter(this); }

    void arm()
    {
        m_timer = m_scheduler.singleShot(kRoomInfoIdleClose, [dialog = m_dialog] {
            if (dialog && !dialog->isClosed())
                dialog->dismiss();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) && watched->isWidgetType() && m_dialog) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == m_dialog || m_dialog->isAncestorOf(widget))
                arm();
        }
        return false;
    }

private:
    Scheduler& m_scheduler;
    QPointer<ui::ModalOverlay> m_dialog;
    std::unique_ptr<Timer> m_timer;
};

// The members dialog's content: the title, the member rows and the actions.
class MembersDialog final : public QWidget {
public:
    MembersDialog(QWidget* context, RoomPaneInputs inputs, const Room& room, ui::ModalOverlay& route)
    {
        setObjectName(QStringLiteral("membersDialog"));
        auto* column = new QVBoxLayout(this);
        m_margins = column;
        column->setSpacing(16);
        column->addWidget(dialogTitle(membersDialogTitle(room.members().size()), this));
        auto* area = new FittingScrollArea(this);
        area->setObjectName(QStringLiteral("membersDialogList"));
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->viewport()->setAutoFillBackground(false);
        // The rows stand on the dialog's own surface.
        area->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto* list = new QWidget;
        list->setAutoFillBackground(false);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const Ptr<Member>& member : room.members()) {
            if (member)
                rows->addWidget(new MemberRow(inputs, member, true, list));
        }
        area->setWidget(list);
        m_list = area;
        column->addWidget(area, 1);

        // The actions wrap onto a second line in a narrow window rather than being cut.
        auto* actions = new QWidget(this);
        auto* buttons = new ui::WrapRowLayout(8, actions);
        buttons->setLineAlignment(Qt::AlignTrailing);
        const QPointer<ui::ModalOverlay> dialog(&route);
        const auto closeDialog = [dialog] {
            if (dialog)
                dialog->dismiss();
        };
        const QPointer<QWidget> opener(context);
        for (const MembersDialogAction action : membersDialogActions(room.members().size())) {
            QPushButton* button = nullptr;
            switch (action) {
            case MembersDialogAction::disconnectOthers:
                button = parts::glyphButton(AppLocalizations::roomDisconnectOthers(), std::nullopt, QStringLiteral("text"), false, this);
                button->setObjectName(QStringLiteral("membersDisconnectOthers"));
                connect(button, &QPushButton::clicked, this, [opener, inputs, closeDialog] {
                    if (opener)
                        startDetached(disconnectOthersWithConfirm(opener, inputs, closeDialog), QStringLiteral("disconnect others"));
                });
                break;
            case MembersDialogAction::closeRoom:
                button = parts::glyphButton(AppLocalizations::roomCloseRoom(), std::nullopt, QStringLiteral("text"), true, this);
                button->setObjectName(QStringLiteral("membersCloseRoom"));
                connect(button, &QPushButton::clicked, this, [opener, inputs, closeDialog] {
                    if (opener)
                        startDetached(closeRoomWithConfirm(opener, inputs, closeDialog), QStringLiteral("close room"));
                });
                break;
            case MembersDialogAction::done:
                button = parts::glyphButton(AppLocalizations::doneButton(), std::nullopt, QStringLiteral("text"), false, this);
                button->setObjectName(QStringLiteral("membersDone"));
                connect(button, &QPushButton::clicked, this, closeDialog);
                break;
            }
            button->setParent(actions);
            buttons->addWidget(button);
        }
        column->addWidget(actions);
    }

    QVBoxLayout* margins() const { return m_margins; }
    QWidget* list() const { return m_list; }

private:
    QVBoxLayout* m_margins;
    QWidget* m_list;
};

// The room info dialog's content: the room's name, "Scan to join" and the invitation.
class RoomInfoDialog final : public QWidget {
public:
    RoomInfoDialog(RoomPaneInputs inputs, const Room& room, const QString& serverUrl, ui::ModalOverlay& route)
        : m_lanOrigin(inputs.lanOrigin)
        , m_serverUrl(serverUrl)
        , m_roomId(room.id())
        , m_joinCode(joinCodeOf(room))
    {
        setObjectName(QStringLiteral("roomInfoDialog"));
        const ui::AppTheme& theme = ui::themeOf(&route);
        auto* column = new QVBoxLayout(this);
        m_margins = column;
        column->setSpacing(16);
        column->addWidget(dialogTitle(QString::fromStdString(room.name()), this));
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("roomInfoContent"));
        auto* content = new QVBoxLayout(m_content);
        content->setContentsMargins(0, 0, 0, 0);
        content->setSpacing(12);
        auto* scan = new QLabel(AppLocalizations::roomInfoScanToJoin(), m_content);
        scan->setTextFormat(Qt::PlainText);
        scan->setStyleSheet(QStringLiteral("color: %1;").arg(parts::css(theme.colors.onSurfaceVariant)));
        content->addWidget(scan);
        m_slot = content;
        column->addWidget(m_content, 0, Qt::AlignHCenter);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* close = parts::glyphButton(AppLocalizations::dialogClose(), std::nullopt, QStringLiteral("text"), false, this);
        close->setObjectName(QStringLiteral("roomInfoClose"));
        const QPointer<ui::ModalOverlay> dialog(&route);
        connect(close, &QPushButton::clicked, this, [dialog] {
            if (dialog)
                dialog->dismiss();
        });
        buttons->addWidget(close);
        column->addLayout(buttons);
        // The link follows the LAN origin once the server has told it.
        connect(&m_lanOrigin, &StateHolder::changed, this, [this] { rebuildInvite(); });
        askForLanOrigin(m_lanOrigin);
    }

    QVBoxLayout* margins() const { return m_margins; }
    QWidget* content() const { return m_content; }

    void setContentWidth(int width)
    {
        if (width == m_width)
            return;
        m_width = width;
        m_content->setFixedWidth(width);
        rebuildInvite(true);
    }

private:
    void rebuildInvite(bool force = false)
    {
        const QString link = roomJoinLink(m_serverUrl, knownLanOrigin(m_lanOrigin), m_roomId);
        if (m_invite && link == m_link && !force)
            return;
        delete m_invite;
        m_link = link;
        auto* invite = new RoomInviteBlock(link, m_joinCode, m_width, m_content);
        m_invite = invite;
        m_slot->addWidget(invite);
        invite->show();
    }

    AsyncValue<std::optional<QString>>& m_lanOrigin;
    QString m_serverUrl;
    std::string m_roomId;
    std::optional<QString> m_joinCode;
    QVBoxLayout* m_margins;
    QWidget* m_content;
    QVBoxLayout* m_slot;
    QPointer<QWidget> m_invite;
    QString m_link;
    int m_width = 0;
};

} // namespace

QCoro::Task<> showMembersDialog(QWidget* context, RoomPaneInputs inputs, Ptr<Room> room)
{
    if (!context || !context->window() || !room)
        co_return;
    auto* overlay = new ui::ModalOverlay(context->window(), ui::ModalOverlay::Kind::dialog, 560);
    auto* dialog = new MembersDialog(context, inputs, *room, *overlay);
    overlay->setContent(dialog);
    QWidget* list = dialog->list();
    overlay->setPlacement(dialogPlacement(
        [list](int windowWidth) {
            const int width = membersDialogContentWidth(windowWidth);
            list->setFixedWidth(width);
            return width;
        },
        dialog, dialog->margins()));
    co_await overlay->closed();
}

QCoro::Task<> showRoomInfoDialog(QWidget* context, RoomPaneInputs inputs, Ptr<Room> room)
{
    if (!context || !context->window() || !room)
        co_return;
    // The server address is read once, as the dialog opens.
    const QString serverUrl = inputs.serverUrl.value();
    auto* overlay = new ui::ModalOverlay(context->window(), ui::ModalOverlay::Kind::dialog, 560);
    auto* dialog = new RoomInfoDialog(inputs, *room, serverUrl, *overlay);
    overlay->setContent(dialog);
    overlay->setPlacement(dialogPlacement(
        [dialog](int windowWidth) {
            const int width = roomInfoContentWidth(windowWidth);
            dialog->setContentWidth(width);
            return width;
        },
        dialog, dialog->margins()));
    new AutoDismiss(inputs.scheduler, overlay);
    co_await overlay->closed();
}

} // namespace fc::screens
