/*
 * Draws the room's navigation items and the column of member avatars, and keeps both in step with
 * the state holders in the inputs. A press only writes the destination holder; its changed signal
 * then comes back to set the check marks and the queue badge. An avatar tap writes the viewed
 * owner and then the destination, and the rail rebuilds or updates itself from the room,
 * connection, owner and accent holders before moving its ring. The navigation and the member rail
 * keep the inputs by reference, so those must outlive the widgets.
 */
#include "screens/home/room_navigation.h"

#include "l10n/app_localizations.h"
#include "ui/art/library_avatar.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/avatar_drop_zone.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr int kRailWidth = 72;
// Vertical pitch of the avatars: the one at index i starts at 12 + 72 * i, so the third sits at
// 156. The ring's top comes from memberRingTop, which is given only the index, so a change here
// has to be matched there.
constexpr int kMemberSlot = 72;
constexpr Millis kRingDuration{280};

// Both icons may be the same glyph; only Now has a separate selected form.
struct Destination {
    char16_t icon;
    char16_t selectedIcon;
    QString label;
};

// The order is a contract: a click passes the item's position to desktopRailDestination or
// roomDestinationFromPhoneIndex, and syncSelection maps back with desktopIndex or phoneIndex.
// Index 0 is Music on the desktop rail but Now in the other two forms, so reordering a list here
// means changing those functions too.
QList<Destination> destinationsOf(RoomNavigation::Form form)
{
    const Destination now{ui::icons::kPlayCircleOutline, ui::icons::kPlayCircle, AppLocalizations::roomNavNow()};
    const Destination queue{ui::icons::kQueueMusic, ui::icons::kQueueMusic, AppLocalizations::roomNavQueue()};
    const Destination music{ui::icons::kLibraryMusic, ui::icons::kLibraryMusic, AppLocalizations::roomNavMusic()};
    const Destination plans{ui::icons::kEventNote, ui::icons::kEventNote, AppLocalizations::roomNavPlans()};
    const Destination room{ui::icons::kGroups, ui::icons::kGroups, AppLocalizations::roomNavRoom()};
    if (form == RoomNavigation::Form::railDesktop)
        return {music, plans, room};
    return {now, queue, music, plans, room};
}

// Empty while the connection has no user, which callers must handle.
std::optional<std::string> ownUserIdOf(const ConnectionState& state)
{
    return state.user() ? std::optional(state.user()->id()) : std::nullopt;
}

// A destination is a tab of the room's navigation: selected while its view shows; pressing it (the
// only action) switches the view, as a click does. The toolkit would call a checkable button a check
// box and offer to toggle it, which would only flip the mark.
class NavItemAccessible final : public ui::AppAccessibleWidget {
public:
    explicit NavItemAccessible(RoomNavItem* item)
        : ui::AppAccessibleWidget(item, QAccessible::PageTab)
    {
    }

    // The cast holds because navItemAccessible creates this interface only for a RoomNavItem.
    RoomNavItem* item() const { return static_cast<RoomNavItem*>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        // Other kinds of text go to the base class, whose description is the one setBadge writes;
        // that is how the unseen count reaches a screen reader.
        return t == QAccessible::Name ? item()->text() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = item()->isChecked();
        s.checkable = true;
        s.checked = item()->isChecked();
        return s;
    }
    // Pressed, it switches the view; like every focusable control it also takes the focus when asked.
    QStringList actionNames() const override { return ui::offeredActions(item(), {pressAction()}); }
    void doAction(const QString& actionName) override
    {
        // click() emits the same signal as the pointer does, so the view switches through the
        // handler connected in RoomNavigation. A press on a disabled item does nothing.
        if (actionName == pressAction() && item()->isEnabled())
            item()->click();
        else if (actionName == setFocusAction())
            item()->setFocus(Qt::OtherFocusReason);
    }
};

// Null for an object of another class, which by the convention of Qt's accessible factories leaves
// it to the others.
QAccessibleInterface* navItemAccessible(const QString&, QObject* object)
{
    auto* item = qobject_cast<RoomNavItem*>(object);
    return item ? new NavItemAccessible(item) : nullptr;
}

} // namespace

// ---- navigation ----

RoomNavItem::RoomNavItem(char16_t icon, char16_t selectedIcon, const QString& label, bool horizontalBar, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_selectedIcon(selectedIcon), m_horizontal(horizontalBar)
{
    // The static initialiser runs once per process, when the first item is built, so the factory
    // is not registered again for each item.
    static const bool accessible = [] {
        ui::addAccessibleFactory(navItemAccessible);
        return true;
    }();
    (void)accessible;
    setText(label);
    setAccessibleName(label);
    // The checked state carries the selection to paintEvent and the accessible state. As
    // nextCheckState does nothing, a click leaves it alone until syncSelection sets it.
    setCheckable(true);
    // Reached with Tab; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    // In the bottom bar the items stretch to share the width; in a rail they keep their size hint.
    setSizePolicy(horizontalBar ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RoomNavItem::sizeHint() const
{
    // The heights leave room for what paintEvent stacks up: in the bar 12 + 32 + 4 + 18 = 66 of 80
    // px, in a rail 4 + 32 + 4 + 18 = 58 of 68 px.
    return m_horizontal ? QSize(64, 80) : QSize(kRailWidth, 68);
}

void RoomNavItem::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter choose the destination as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // Auto-repeats are left to the base class, so holding Enter does not click again from
        // here.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RoomNavItem::setBadge(int count)
{
    if (m_badge == count)
        return;
    m_badge = count;
    // A count of zero clears the description, just as paintEvent then draws no badge.
    setAccessibleDescription(count > 0 ? QString::number(count) : QString());
    update();
}

void RoomNavItem::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double pillWidth = m_horizontal ? 64 : 56;
    const double pillTop = m_horizontal ? 12 : 4;
    const QRectF pill((width() - pillWidth) / 2.0, pillTop, pillWidth, 32);
    if (isChecked() || underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        // Selection wins over hover and focus; an unselected item gets only an 8 % tint.
        const quint32 fill = isChecked() ? theme.colors.surfaceContainerHigh : ui::withOpacity(theme.colors.onSurface, 0.08);
        p.setBrush(QColor::fromRgba(fill));
        p.drawRoundedRect(pill, 16, 16);
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
            // The outline is one pixel larger on each side, and its radius grows from 16 to 17 to
            // stay parallel to the pill.
            p.drawRoundedRect(pill.adjusted(-1, -1, 1, 1), 17, 17);
        }
    }
    const quint32 iconColor = isChecked() ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    ui::paintIcon(p, pill, isChecked() ? m_selectedIcon : m_icon, 24, iconColor);
    if (m_badge > 0) {
        const QString label = QString::number(m_badge);
        QFont font = theme.text.labelSmall.font();
        // A fixed pixel size keeps the digits within the 16 px badge whatever size the theme's
        // font has.
        font.setPixelSize(11);
        p.setFont(font);
        // The minimum equals the height, so a short number gets a circle: a 7 px wide digit would
        // need 15 and gets 16, while 14 px of digits widen it to 22.
        const double w = std::max(16.0, QFontMetricsF(font).horizontalAdvance(label) + 8);
        const QRectF badge(pill.center().x() + 4, pill.top() + 1, w, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(theme.colors.onSurface));
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(QColor::fromRgba(theme.colors.surface));
        p.drawText(badge, Qt::AlignCenter, label);
    }
    QFont font = theme.text.labelMedium.font();
    if (!m_horizontal) {
        // The rail keeps its labels readable without letting large text break it.
        const double clamped = std::min(font.pixelSize() > 0 ? font.pixelSize() : 12, 12 * 13 / 10);
        // Integer arithmetic makes the cap 15 px (156 / 10). A font sized in points reports a
        // pixel size of -1 and is taken as 12.
        font.setPixelSize(static_cast<int>(clamped));
    }
    p.setFont(font);
    p.setPen(QColor::fromRgba(iconColor));
    const QRectF labelBox(0, pill.bottom() + 4, width(), 18);
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, ui::elidedLine(QFontMetricsF(font), text(), width() - 4));
}

RoomNavigation::RoomNavigation(const RoomViewInputs& inputs, Form form, QWidget* parent)
    : QWidget(parent), m_in(inputs), m_form(form)
{
    setObjectName(form == Form::bottomBar ? QStringLiteral("roomBottomNav") : QStringLiteral("roomRailNavigation"));
    setAccessibleName(AppLocalizations::roomNavigation());
    QBoxLayout* layout = form == Form::bottomBar ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    layout->setContentsMargins(0, form == Form::bottomBar ? 0 : 8, 0, form == Form::bottomBar ? 0 : 8);
    layout->setSpacing(form == Form::bottomBar ? 0 : 4);
    const QList<Destination> destinations = destinationsOf(form);
    for (int i = 0; i < destinations.size(); ++i) {
        auto* item = new RoomNavItem(destinations[i].icon, destinations[i].selectedIcon, destinations[i].label,
                                     form == Form::bottomBar, this);
        item->setObjectName(QStringLiteral("roomNav-") + destinations[i].label);
        connect(item, &QAbstractButton::clicked, this, [this, i] {
            // Only the holder is written here; the check mark follows through its changed signal,
            // so a destination set elsewhere shows up in the same way.
            m_in.destination.set(m_form == Form::railDesktop ? desktopRailDestination(i) : roomDestinationFromPhoneIndex(i));
        });
        // The empty alignment lets a bar item fill its cell; an explicit one would hold it at its
        // size hint.
        layout->addWidget(item, 0, form == Form::bottomBar ? Qt::Alignment() : Qt::AlignHCenter);
        m_items << item;
    }
    if (form != Form::bottomBar) {
        layout->addStretch(1);
    } else {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(ui::themeOf(parent ? parent : this).colors.surfaceContainer));
        setPalette(palette);
    }
    // The badge is refreshed as well because the count depends on whether the queue is the view
    // now open.
    connect(&m_in.destination, &StateHolder::changed, this, [this] {
        syncSelection();
        syncBadge();
    });
    // The desktop rail has no Queue item, so it does not listen to the room.
    if (form != Form::railDesktop) {
        connect(&m_in.pane.room, &StateHolder::changed, this, [this] {
            // Only the counted ids matter: other queue edits leave the badge alone.
            if (badgeSongs(m_in.pane.room.value().get()) != m_badgeSongs)
                syncBadge();
        });
    }
    // The signals report later changes only, so the first state is applied by hand.
    syncSelection();
    syncBadge();
}

void RoomNavigation::syncSelection()
{
    const RoomDestination destination = m_in.destination.value();
    const int selected = m_form == Form::railDesktop ? desktopIndex(destination) : phoneIndex(destination);
    // Every item is set on each pass, so at most one stays checked, and none if the index matches
    // no item.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setChecked(i == selected);
}

void RoomNavigation::syncBadge()
{
    // The destination handler calls this in every form. On the desktop rail the phone index of the
    // queue would address an unrelated item.
    if (m_form == Form::railDesktop)
        return;
    // Stored before counting, so that the room handler compares the next change with the songs
    // this badge was based on.
    m_badgeSongs = badgeSongs(m_in.pane.room.value().get());
    m_unseen = m_unseenSongs.count(m_badgeSongs, m_in.destination.value() == RoomDestination::queue);
    m_items[phoneIndex(RoomDestination::queue)]->setBadge(m_unseen);
}

// ---- member libraries ----

ui::LibraryAvatar::Fields memberAvatarFields(const MemberRailEntry& entry, bool selected, std::function<void()> onTap)
{
    return {.label = entry.label,
            .name = entry.name,
            .pictureUrl = entry.pictureUrl,
            .shareLevel = entry.shareLevel,
            .selected = selected,
            .onTap = std::move(onTap),
            .isSelf = entry.isSelf};
}

MemberLibraryRail::MemberLibraryRail(const RoomViewInputs& inputs, QWidget* parent)
    : QWidget(parent), m_in(inputs)
{
    setObjectName(QStringLiteral("memberLibraryRail"));
    setAccessibleName(AppLocalizations::memberLibraries());
    setFixedWidth(kRailWidth);
    connect(&m_in.pane.room, &StateHolder::changed, this, &MemberLibraryRail::sync);
    connect(&m_in.pane.connection, &StateHolder::changed, this, &MemberLibraryRail::sync);
    connect(&m_in.viewedOwner, &StateHolder::changed, this, &MemberLibraryRail::sync);
    connect(&m_in.peerAccentSeed, &StateHolder::changed, this, &MemberLibraryRail::sync);
    sync();
}

// Defined here because the header only forward-declares ui::Animation, and unique_ptr needs the
// complete type to delete it.
MemberLibraryRail::~MemberLibraryRail() = default;

QList<ui::LibraryAvatar*> MemberLibraryRail::avatars() const
{
    QList<ui::LibraryAvatar*> list;
    // The zones are kept in the order of the model's entries, so the result lines up with
    // model().entries.
    for (QWidget* zone : m_zones)
        list << zone->findChild<ui::LibraryAvatar*>();
    return list;
}

// Builds a new model and compares it with the old one. If the same members stand in the same
// order, the widgets are kept and given new values; otherwise all of them are replaced.
void MemberLibraryRail::sync()
{
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    const std::optional<std::string> ownUser = ownUserIdOf(m_in.pane.connection.value());
    // The callback is optional, and it needs both a room and a known own user.
    if (room && ownUser && m_in.warmSharedViews)
        m_in.warmSharedViews(*room, *ownUser);
    MemberRailModel model = memberRailModel(room.get(), ownUser, m_in.viewedOwner.value());
    // Ids are compared by position, so a member joining, leaving or changing place (a, b to b, a)
    // rebuilds the slots, while a new name or picture does not.
    const bool sameSlots = [&] {
        if (model.entries.size() != m_model.entries.size())
            return false;
        for (std::size_t i = 0; i < model.entries.size(); ++i) {
            if (model.entries[i].userId != m_model.entries[i].userId)
                return false;
        }
        return true;
    }();
    // Has to be read before the new model replaces the old one on the next line.
    const bool moved = model.selected != m_model.selected;
    m_model = std::move(model);
    if (!sameSlots) {
        qDeleteAll(m_zones);
        m_zones.clear();
    }
    for (std::size_t i = 0; i < m_model.entries.size(); ++i) {
        const MemberRailEntry& entry = m_model.entries[i];
        const std::string userId = entry.userId.toStdString();
        // The id is captured as a copy because entry refers into m_model, which the next sync
        // replaces.
        ui::LibraryAvatar::Fields fields = memberAvatarFields(entry, static_cast<int>(i) == m_model.selected, [this, userId, self = entry.isSelf] {
            // The own library is stored as no owner. The owner is set before the destination, so
            // it is already chosen when the music view is asked for.
            m_in.viewedOwner.set(self ? std::nullopt : std::optional(userId));
            m_in.destination.set(RoomDestination::music);
        });
        if (sameSlots) {
            m_zones[static_cast<int>(i)]->findChild<ui::LibraryAvatar*>()->setFields(std::move(fields));
            // The share level can change while the slots stay the same, so the drop target is
            // renewed too. The cast relies on m_zones being filled only with AvatarDropZone
            // objects below.
            static_cast<ui::AvatarDropZone*>(m_zones[static_cast<int>(i)])
                ->setTarget(&m_in.avatarDrops, entry.userId, entry.shareLevel, entry.isSelf);
            continue;
        }
        auto* avatar = new ui::LibraryAvatar(std::move(fields), nullptr, ui::animationDriverOf(this));
        avatar->setAccessibleName(entry.label);
        auto* zone = new ui::AvatarDropZone(&m_in.avatarDrops, entry.userId, entry.shareLevel, entry.isSelf, avatar, this);
        zone->setObjectName(QStringLiteral("avatar-drop-") + entry.userId);
        const QSize hint = avatar->sizeHint();
        // Placed by hand, as this widget has no layout: centred across the rail, one slot per
        // entry.
        zone->setGeometry((kRailWidth - hint.width()) / 2, 12 + kMemberSlot * static_cast<int>(i), hint.width(), hint.height());
        // Needed when the rail is already visible, since Qt keeps a child added then hidden until
        // it is shown.
        zone->show();
        m_zones << zone;
    }
    const int count = static_cast<int>(m_model.entries.size());
    // 12 px above the first slot and 12 below the last: three members give 3 * 72 + 24 = 240.
    // Without a layout, this fixed height is what the scrolling column goes by.
    setFixedHeight(count == 0 ? 0 : count * kMemberSlot + 24);
    setVisible(count > 0);
    // The ring slides only between unchanged slots; after a rebuild it jumps to its place.
    moveRing(moved && sameSlots);
}

void MemberLibraryRail::moveRing(bool animate)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    quint32 color = theme.colors.onSurface;
    // Index 0 is the own library, which keeps the neutral colour even when an accent seed is set.
    if (m_model.selected > 0 && m_in.peerAccentSeed.value())
        color = ui::peerAccentRing(static_cast<quint32>(*m_in.peerAccentSeed.value()));
    const double top = memberRingTop(m_model.selected);
    if (top == m_ringTop && color == m_ringColor)
        return;
    // Starts from the position drawn now, so a new selection during a slide continues from there
    // instead of jumping back.
    m_ringFrom = m_ringTop;
    // Zero means no colour has been set yet; starting from the target then avoids a fade in from
    // transparent.
    m_ringColorFrom = m_ringColor == 0 ? color : m_ringColor;
    ui::AnimationDriver* driver = ui::animationDriverOf(this);
    if (!animate || !driver || ui::reduceMotionOf(this)) {
        // The running slide is dropped before the final values are written, so it is not left to
        // overwrite them.
        m_ringAnimation.reset();
        m_ringTop = top;
        m_ringColor = color;
        update();
        return;
    }
    // The target is captured by value and the start is read from the members. From 7 to a top of
    // 79, t = 0.5 puts the ring at 43.
    m_ringAnimation = driver->animate(kRingDuration, ui::Easing::easeOutCubic, [this, top, color](double t) {
        m_ringTop = m_ringFrom + (top - m_ringFrom) * t;
        m_ringColor = ui::lerpArgb(m_ringColorFrom, color, t);
        update();
    });
}

void MemberLibraryRail::paintEvent(QPaintEvent*)
{
    if (m_model.entries.empty())
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 44 px hairline (72 - 28) that sets the avatars off from the navigation above.
    p.fillRect(QRectF(14, 0, kRailWidth - 28, 1), QColor::fromRgba(theme.colors.outlineVariant));
    // The ring: a soft glow under a 3 px border around the selected avatar; it takes no pointer.
    const QRectF ring(9, m_ringTop, 54, 54);
    // Three outlines, for i = 9, 6 and 3, reach 4.5, 3 and 1.5 px outwards with opacities of about
    // 0.009, 0.037 and 0.065, so the glow fades away from the ring. Qt paints child widgets after
    // their parent, so the avatars lie over it.
    for (int i = 9; i > 0; i -= 3) {
        p.setPen(QPen(QColor::fromRgba(ui::withOpacity(m_ringColor, 0.28 * (10 - i) / 30.0)), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
    }
    p.setPen(QPen(QColor::fromRgba(m_ringColor), 3));
    // Inset by half the pen width, so the 3 px border stays inside the 54 px square.
    p.drawEllipse(ring.adjusted(1.5, 1.5, -1.5, -1.5));
}

RoomRail::RoomRail(const RoomViewInputs& inputs, bool tabs, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(tabs ? QStringLiteral("roomRailTabs") : QStringLiteral("roomRail"));
    setFixedWidth(kRailWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Gives the column the viewport's width and lets it grow in height, so scrolling starts once
    // the navigation and the avatars no longer fit.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* column = new QWidget(scroll);
    column->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_navigation = new RoomNavigation(inputs, tabs ? RoomNavigation::Form::railTabs : RoomNavigation::Form::railDesktop, column);
    layout->addWidget(m_navigation);
    m_members = new MemberLibraryRail(inputs, column);
    layout->addWidget(m_members);
    // Takes up the spare height, keeping both parts at the top in a tall window.
    layout->addStretch(1);
    // Called after the column has its layout; QScrollArea requires that order for the content to
    // show.
    scroll->setWidget(column);
    outer->addWidget(scroll);
}

} // namespace fc::screens
