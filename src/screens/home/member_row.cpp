/*
 * Shows one room member as a row and runs the entries of its menu. The constructor builds the
 * lasting widgets once and connects the room and connection holders to refresh(), which computes a
 * new model and touches the widgets only when it differs from the one shown. A built row that is
 * hidden just marks itself stale, and showEvent() catches up. The menu button starts openMenu(),
 * which makes its entries from that same model and passes the chosen one to runAction(). Both are
 * coroutines, and the row may be deleted while they wait, so they check a QPointer before using it
 * again.
 */
#include "screens/home/member_row.h"

#include "l10n/app_localizations.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"
#include "util/room/member_labels.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Member;
using protocol::Ptr;
using protocol::Room;
namespace parts = room_parts;

namespace {

constexpr int kBadgeTextSize = 11;

// The overlay (dialog) a widget stands in, or null.
ui::ModalOverlay* enclosingOverlay(QWidget* widget)
{
    // The search starts at the widget itself, so an overlay passed in is its own answer; then it
    // climbs parent by parent.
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
    case MemberRowModel::DeviceIcon::desktop: return ui::icons::kDesktopWindows;
    case MemberRowModel::DeviceIcon::tablet: return ui::icons::kTablet;
    case MemberRowModel::DeviceIcon::phone: return ui::icons::kPhoneIphone;
    }
    // Reached only for a value outside the enumerators. The switch has no default, so a compiler
    // can warn when an icon kind is added and not handled.
    return ui::icons::kDesktopWindows;
}

char16_t actionGlyph(MemberAction action, bool removeWording)
{
    switch (action) {
    case MemberAction::copyDetails: return ui::icons::kContentCopy;
    case MemberAction::playHere: return ui::icons::kSpeaker;
    // The same flag goes to memberActionLabel() in openMenu(), so icon and wording change
    // together.
    case MemberAction::disconnect: return removeWording ? ui::icons::kPersonRemove : ui::icons::kLinkOff;
    }
    return ui::icons::kContentCopy;
}

} // namespace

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
    m_icon = new parts::GlyphLabel(ui::icons::kDesktopWindows, 24, theme.colors.onSurfaceVariant, this);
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
    // Stretch 1 gives the text column the spare width; the icon and the menu button keep their
    // own.
    row->addLayout(column, 1);

    auto* menu = new QToolButton(this);
    menu->setObjectName(QStringLiteral("memberMenu"));
    menu->setIcon(parts::glyphIcon(ui::icons::kMoreVert, 22, theme.colors.onSurfaceVariant));
    menu->setIconSize(QSize(22, 22));
    menu->setToolTip(AppLocalizations::memberActions());
    menu->setAccessibleName(AppLocalizations::memberActions());
    menu->setFixedSize(44, 44);
    menu->setCursor(Qt::PointingHandCursor);
    menu->setFocusPolicy(Qt::StrongFocus);
    // A click handler cannot await, so the coroutine is started detached, with a name for it.
    connect(menu, &QToolButton::clicked, this, [this] { startDetached(openMenu(), QStringLiteral("member menu")); });
    m_menuButton = menu;
    row->addWidget(menu, 0, Qt::AlignVCenter);

    // The effect is installed once and only switched on and off by refresh(). While disabled, the
    // row is drawn as if it had no effect.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(kOfflineRowOpacity);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);

    connect(&m_in.room, &StateHolder::changed, this, &MemberRow::refresh);
    connect(&m_in.connection, &StateHolder::changed, this, &MemberRow::refresh);
    // The row is not visible yet, but m_built is still false, so this first call gets past the
    // visibility check and fills the widgets.
    refresh();
}

void MemberRow::setMember(Ptr<Member> member)
{
    // Null is ignored because refresh() dereferences m_member without a check. The member already
    // shown needs no work either.
    if (!member || member == m_member)
        return;
    m_member = std::move(member);
    refresh();
}

void MemberRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt marks a widget visible before it delivers the show event, so refresh() passes its
    // visibility check here and clears m_stale.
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
    // Stands in for the member list while there is no room, so the model can still be computed.
    static const protocol::PtrList<Member> none;
    MemberRowModel model = memberRowModel(*m_member, m_in.connection.value().connId(), room ? room->members() : none,
                                          m_in.scheduler.clock().wallMs());
    // The holders also signal changes that leave this row as it is. Stopping here spares the
    // badges from being deleted and made again.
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
    // Collects the badge texts in display order for the accessible description below.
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
        // The share pill uses one colour twice: full strength for the text and 16 % for the
        // background, so both follow the write state.
        add(badge(*m_model.shareBadge, color, ui::withOpacity(color, 0.16), false, m_badges));
    }
    if (m_model.offlinePill)
        add(badge(*m_model.offlinePill, theme.colors.onSurfaceVariant, strongest, false, m_badges));
    // Hidden when empty, so that the column drops the badge area with its spacing and its top
    // margin of 4 px.
    m_badges->setVisible(!badgeTexts.isEmpty());
    // Widgets made under a parent that is already on screen start hidden, so the new badges are
    // shown explicitly.
    for (QWidget* child : m_badges->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->show();

    m_fade->setEnabled(m_model.faded());
    setAccessibleName(m_model.title);
    // A screen reader gets the badges as words: subtitle S with badges A and B becomes "S, A, B".
    setAccessibleDescription((QStringList{m_model.subtitle} + badgeTexts).join(QStringLiteral(", ")));
    updateGeometry();
}

QCoro::Task<> MemberRow::openMenu()
{
    QList<ui::AppMenuItem> items;
    for (const MemberAction action : m_model.actions) {
        ui::AppMenuItem item;
        item.label = memberActionLabel(action, m_model.removeWording);
        // The action travels through the menu as an int and is cast back to MemberAction once
        // chosen.
        item.value = int(action);
        item.icon = actionGlyph(action, m_model.removeWording);
        item.destructive = action == MemberAction::disconnect;
        items.append(item);
    }
    // The row can be deleted while the menu is open; the guard is null then and the choice is
    // dropped.
    const QPointer<MemberRow> guard(this);
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(m_menuButton, std::move(items));
    if (!chosen || !guard)
        co_return;
    co_await runAction(MemberAction(chosen->toInt()));
}

QCoro::Task<> MemberRow::runAction(MemberAction action)
{
    // An own reference to the member: setMember() may put another one in the row while this
    // coroutine waits, and the action must stay with the one it was started for.
    Ptr<Member> member = m_member;
    switch (action) {
    case MemberAction::copyDetails:
        QGuiApplication::clipboard()->setText(memberDebugDetails(*member));
        co_return;
    case MemberAction::playHere: {
        const QPointer<MemberRow> guard(this);
        // Copied before the wait, so that the check after it does not read a member of a row that
        // may be gone.
        const bool inDialog = m_inDialog;
        const AudioHandoffInputs handoff = m_in.handoff();
        const bool force = isPhoneHandoffLayout(this);
        Ptr<Member> target = member;
        const bool sent = co_await moveAudioTo(this, handoff, force, std::move(target));
        // Only a request that went out closes the members dialog; otherwise it stays for another try.
        if (sent && inDialog && guard) {
            // Looked up after the wait, once the guard has shown that the row still exists.
            // Without an overlay around the row there is nothing to dismiss.
            if (ui::ModalOverlay* dialog = enclosingOverlay(this))
                dialog->dismiss();
        }
        co_return;
    }
    case MemberAction::disconnect:
        // A false result means the request was not accepted, and the user gets a notice instead of
        // silence.
        if (!m_in.connection.disconnectMember(member->connId()))
            ui::showRoomChangeNotSaved(this);
        co_return;
    }
}

void MemberRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The tint marks the whole row also when the keyboard is on its menu button, so the user sees
    // which member the menu belongs to.
    if (hasFocus() || m_menuButton->hasFocus())
        p.fillRect(rect(), QColor::fromRgba(ui::withOpacity(ui::themeOf(this).colors.onSurface, 0.04)));
}

} // namespace fc::screens
