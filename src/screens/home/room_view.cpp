#include "screens/home/room_view.h"

#include "l10n/app_localizations.h"
#include "screens/home/split_rules.h"
#include "services/rest/api_client.h"
#include "ui/art/ambient_tint.h"
#include "ui/art/art_colors.h"
#include "ui/art/library_avatar.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/avatar_drop_zone.h"
#include "ui/layout/drag_splitter.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

namespace navGlyph {
constexpr char16_t kPlayCircleOutline = 0xE039;
constexpr char16_t kPlayCircle = 0xE038;
constexpr char16_t kLibraryMusic = 0xE030;
constexpr char16_t kEventNote = 0xE616;
constexpr char16_t kGroups = 0xF233;
constexpr char16_t kHourglass = 0xE88B;
constexpr char16_t kInfo = 0xE88F;
} // namespace navGlyph

constexpr int kRailWidth = 72;
constexpr int kMemberSlot = 72;
constexpr Millis kRingDuration{280};
constexpr Millis kConsoleTintDuration{700};

QString css(quint32 argb)
{
    return QColor::fromRgba(argb).name(QColor::HexArgb);
}

// `top` at `opacity` over the opaque `base`.
quint32 over(quint32 base, quint32 top, double opacity)
{
    return ui::lerpArgb(base, top | 0xFF000000u, opacity * QColor::fromRgba(top).alphaF());
}

struct Destination {
    char16_t icon;
    char16_t selectedIcon;
    QString label;
};

QList<Destination> destinationsOf(RoomNavigation::Form form)
{
    const Destination now{navGlyph::kPlayCircleOutline, navGlyph::kPlayCircle, AppLocalizations::roomNavNow()};
    const Destination queue{ui::icons::kQueueMusic, ui::icons::kQueueMusic, AppLocalizations::roomNavQueue()};
    const Destination music{navGlyph::kLibraryMusic, navGlyph::kLibraryMusic, AppLocalizations::roomNavMusic()};
    const Destination plans{navGlyph::kEventNote, navGlyph::kEventNote, AppLocalizations::roomNavPlans()};
    const Destination room{navGlyph::kGroups, navGlyph::kGroups, AppLocalizations::roomNavRoom()};
    if (form == RoomNavigation::Form::railDesktop)
        return {music, plans, room};
    return {now, queue, music, plans, room};
}

std::optional<std::string> ownUserIdOf(const ConnectionState& state)
{
    return state.user() ? std::optional(state.user()->id()) : std::nullopt;
}

// A 12 px glyph before a small label, one line cut with an ellipsis: the hints under the status.
class HintLine : public QWidget {
public:
    HintLine(char16_t icon, const QString& name, QWidget* parent)
        : QWidget(parent), m_icon(icon)
    {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 2, 4, 2);
        row->setSpacing(6);
        row->addSpacing(12);
        m_label = new QLabel(this);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFont(ui::themeOf(this).text.labelSmall.font());
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_label->setStyleSheet(QStringLiteral("color: %1;").arg(css(ui::themeOf(this).colors.onSurfaceVariant)));
        row->addWidget(m_label, 1);
        hide();
    }
    void setLine(const std::optional<QString>& text)
    {
        m_full = text.value_or(QString());
        setAccessibleName(m_full);
        m_label->setAccessibleName(m_full);
        setVisible(text.has_value());
        elide();
    }
    QString line() const { return isHidden() ? QString() : m_full; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        elide();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const ui::AppTheme& theme = ui::themeOf(this);
        const quint32 color = m_icon == navGlyph::kHourglass ? theme.colors.tertiary : theme.colors.onSurfaceVariant;
        ui::paintIcon(p, QRectF(4, (height() - 12) / 2.0, 12, 12), m_icon, 12, color);
    }

private:
    void elide()
    {
        const QString shown = m_label->fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, m_label->width()));
        m_label->setText(shown);
        m_label->setToolTip(shown != m_full ? m_full : QString());
    }

    char16_t m_icon;
    QLabel* m_label;
    QString m_full;
};

} // namespace

// ---- slots ----

QWidget* dividerLine(quint32 argb, bool vertical, QWidget* parent)
{
    auto* divider = new QWidget(parent);
    if (vertical)
        divider->setFixedWidth(1);
    else
        divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(argb));
    divider->setPalette(palette);
    return divider;
}

QWidget* slotStandIn(const QString& title, QWidget* parent)
{
    auto* standIn = new QWidget(parent);
    standIn->setObjectName(QStringLiteral("slotStandIn"));
    standIn->setAccessibleName(title);
    auto* column = new QVBoxLayout(standIn);
    column->addStretch(1);
    const ui::AppTheme& theme = ui::themeOf(parent ? parent : standIn);
    auto* heading = new QLabel(title, standIn);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(theme.text.titleMedium.font());
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* line = new QLabel(AppLocalizations::slotNotInBuild(title), standIn);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(css(theme.colors.onSurfaceVariant)));
    column->addWidget(line);
    column->addStretch(1);
    return standIn;
}

// ---- navigation ----

RoomNavItem::RoomNavItem(char16_t icon, char16_t selectedIcon, const QString& label, bool horizontalBar, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_selectedIcon(selectedIcon), m_horizontal(horizontalBar)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // Reached with Tab; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(horizontalBar ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RoomNavItem::sizeHint() const
{
    return m_horizontal ? QSize(64, 80) : QSize(kRailWidth, 68);
}

void RoomNavItem::setBadge(int count)
{
    if (m_badge == count)
        return;
    m_badge = count;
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
        const quint32 fill = isChecked() ? theme.colors.surfaceContainerHigh : ui::withOpacity(theme.colors.onSurface, 0.08);
        p.setBrush(QColor::fromRgba(fill));
        p.drawRoundedRect(pill, 16, 16);
        if (hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
            p.drawRoundedRect(pill.adjusted(-1, -1, 1, 1), 17, 17);
        }
    }
    const quint32 iconColor = isChecked() ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    ui::paintIcon(p, pill, isChecked() ? m_selectedIcon : m_icon, 24, iconColor);
    if (m_badge > 0) {
        const QString label = QString::number(m_badge);
        QFont font = theme.text.labelSmall.font();
        font.setPixelSize(11);
        p.setFont(font);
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
        font.setPixelSize(static_cast<int>(clamped));
    }
    p.setFont(font);
    p.setPen(QColor::fromRgba(iconColor));
    const QRectF labelBox(0, pill.bottom() + 4, width(), 18);
    p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop, QFontMetricsF(font).elidedText(text(), Qt::ElideRight, width() - 4));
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
            m_in.destination.set(m_form == Form::railDesktop ? desktopRailDestination(i) : roomDestinationFromPhoneIndex(i));
        });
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
    connect(&m_in.destination, &StateHolder::changed, this, [this] {
        syncSelection();
        syncBadge();
    });
    if (form != Form::railDesktop) {
        connect(&m_in.pane.room, &StateHolder::changed, this, [this] {
            // Only the counted ids matter: other queue edits leave the badge alone.
            if (badgeSongs(m_in.pane.room.value().get()) != m_badgeSongs)
                syncBadge();
        });
    }
    syncSelection();
    syncBadge();
}

void RoomNavigation::syncSelection()
{
    const RoomDestination destination = m_in.destination.value();
    const int selected = m_form == Form::railDesktop ? desktopIndex(destination) : phoneIndex(destination);
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setChecked(i == selected);
}

void RoomNavigation::syncBadge()
{
    if (m_form == Form::railDesktop)
        return;
    m_badgeSongs = badgeSongs(m_in.pane.room.value().get());
    m_unseen = m_unseenSongs.count(m_badgeSongs, m_in.destination.value() == RoomDestination::queue);
    m_items[phoneIndex(RoomDestination::queue)]->setBadge(m_unseen);
}

// ---- member libraries ----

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

MemberLibraryRail::~MemberLibraryRail() = default;

QList<ui::LibraryAvatar*> MemberLibraryRail::avatars() const
{
    QList<ui::LibraryAvatar*> list;
    for (QWidget* zone : m_zones)
        list << zone->findChild<ui::LibraryAvatar*>();
    return list;
}

void MemberLibraryRail::sync()
{
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    const std::optional<std::string> ownUser = ownUserIdOf(m_in.pane.connection.value());
    if (room && ownUser && m_in.warmSharedViews)
        m_in.warmSharedViews(*room, *ownUser);
    MemberRailModel model = memberRailModel(room.get(), ownUser, m_in.viewedOwner.value());
    const bool sameSlots = [&] {
        if (model.entries.size() != m_model.entries.size())
            return false;
        for (std::size_t i = 0; i < model.entries.size(); ++i) {
            if (model.entries[i].userId != m_model.entries[i].userId)
                return false;
        }
        return true;
    }();
    const bool moved = model.selected != m_model.selected;
    m_model = std::move(model);
    if (!sameSlots) {
        qDeleteAll(m_zones);
        m_zones.clear();
    }
    for (std::size_t i = 0; i < m_model.entries.size(); ++i) {
        const MemberRailEntry& entry = m_model.entries[i];
        const std::string userId = entry.userId.toStdString();
        ui::LibraryAvatar::Fields fields{.label = entry.label,
                                         .name = entry.name,
                                         .pictureUrl = entry.pictureUrl,
                                         .shareLevel = entry.shareLevel,
                                         .selected = static_cast<int>(i) == m_model.selected,
                                         .onTap =
                                             [this, userId, self = entry.isSelf] {
                                                 m_in.viewedOwner.set(self ? std::nullopt : std::optional(userId));
                                                 m_in.destination.set(RoomDestination::music);
                                             },
                                         .isSelf = entry.isSelf};
        if (sameSlots) {
            m_zones[static_cast<int>(i)]->findChild<ui::LibraryAvatar*>()->setFields(std::move(fields));
            static_cast<ui::AvatarDropZone*>(m_zones[static_cast<int>(i)])
                ->setTarget(&m_in.avatarDrops, entry.userId, entry.shareLevel, entry.isSelf);
            continue;
        }
        auto* avatar = new ui::LibraryAvatar(std::move(fields), nullptr, ui::animationDriverOf(this));
        avatar->setAccessibleName(entry.label);
        auto* zone = new ui::AvatarDropZone(&m_in.avatarDrops, entry.userId, entry.shareLevel, entry.isSelf, avatar, this);
        zone->setObjectName(QStringLiteral("avatar-drop-") + entry.userId);
        const QSize hint = avatar->sizeHint();
        zone->setGeometry((kRailWidth - hint.width()) / 2, 12 + kMemberSlot * static_cast<int>(i), hint.width(), hint.height());
        zone->show();
        m_zones << zone;
    }
    const int count = static_cast<int>(m_model.entries.size());
    setFixedHeight(count == 0 ? 0 : count * kMemberSlot + 24);
    setVisible(count > 0);
    moveRing(moved && sameSlots);
}

void MemberLibraryRail::moveRing(bool animate)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    quint32 color = theme.colors.onSurface;
    if (m_model.selected > 0 && m_in.peerAccentSeed.value())
        color = ui::peerAccentRing(static_cast<quint32>(*m_in.peerAccentSeed.value()));
    const double top = memberRingTop(m_model.selected);
    if (top == m_ringTop && color == m_ringColor)
        return;
    m_ringFrom = m_ringTop;
    m_ringColorFrom = m_ringColor == 0 ? color : m_ringColor;
    ui::AnimationDriver* driver = ui::animationDriverOf(this);
    if (!animate || !driver || ui::reduceMotionOf(this)) {
        m_ringAnimation.reset();
        m_ringTop = top;
        m_ringColor = color;
        update();
        return;
    }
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
    p.fillRect(QRectF(14, 0, kRailWidth - 28, 1), QColor::fromRgba(theme.colors.outlineVariant));
    // The ring: a soft glow under a 3 px border around the selected avatar; it takes no pointer.
    const QRectF ring(9, m_ringTop, 54, 54);
    for (int i = 9; i > 0; i -= 3) {
        p.setPen(QPen(QColor::fromRgba(ui::withOpacity(m_ringColor, 0.28 * (10 - i) / 30.0)), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring.adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0));
    }
    p.setPen(QPen(QColor::fromRgba(m_ringColor), 3));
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
    layout->addStretch(1);
    scroll->setWidget(column);
    outer->addWidget(scroll);
}

// ---- the console ----

PlaybackConsoleShell::PlaybackConsoleShell(const RoomViewInputs& inputs, QWidget* parent)
    : QWidget(parent), m_in(inputs), m_tint(new ui::AmbientTintBuilder(nullptr, this))
{
    setObjectName(QStringLiteral("playbackConsole"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(6, 6, 6, 6);
    m_column->setSpacing(0);
    connect(&m_in.pane.player, &StateHolder::changed, this, &PlaybackConsoleShell::sync);
    connect(&m_in.pane.room, &StateHolder::changed, this, &PlaybackConsoleShell::sync);
    connect(&m_in.pane.serverUrl, &StateHolder::changed, this, &PlaybackConsoleShell::sync);
    connect(m_tint, &ui::AmbientTintBuilder::tintChanged, this, &PlaybackConsoleShell::sync);
    sync();
    m_look = m_to;
}

PlaybackConsoleShell::~PlaybackConsoleShell() = default;

PlaybackConsoleShell::Look PlaybackConsoleShell::targetLook() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const quint32 base = over(theme.colors.surfaceContainer, 0xFF000000u, 0.18);
    const quint32 accentBase = over(theme.colors.surfaceContainerHigh, 0xFF000000u, 0.10);
    if (!m_hasItem)
        return {base, base, 0, 0};
    const quint32 tint = m_tint->tint().value_or(theme.colors.primary);
    return {over(base, tint, m_playing ? 0.07 : 0.04), over(accentBase, tint, m_playing ? 0.11 : 0.06),
            ui::withOpacity(tint, m_playing ? 0.34 : 0.18), m_playing ? ui::withOpacity(tint, 0.16) : 0};
}

void PlaybackConsoleShell::sync()
{
    const audio::PlayerState& player = m_in.pane.player.value();
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    const bool roomActive = room && room->activeItemId();
    m_hasItem = player.item() != nullptr || roomActive;
    m_playing = player.playing() || (roomActive && room->playing());
    const protocol::QueueItem* item = player.item().get();
    if (!item && roomActive) {
        for (const auto& entry : room->queue()) {
            if (entry && entry->id() == *room->activeItemId())
                item = entry.get();
        }
    }
    std::optional<QString> cover;
    if (item && item->track() && item->track()->coverUrl())
        cover = QString::fromStdString(*item->track()->coverUrl());
    const QString server = m_in.pane.serverUrl.value();
    m_tint->configure(cover, ui::queueItemColorSeed(item), server.isEmpty() ? std::nullopt : std::optional(wsUrlToHttpBase(server)));
    const Look target = targetLook();
    if (target.fill == m_to.fill && target.gradientStart == m_to.gradientStart && target.border == m_to.border
        && target.glow == m_to.glow)
        return;
    m_to = target;
    m_from = m_look;
    ui::AnimationDriver* driver = ui::animationDriverOf(this);
    if (!driver || ui::reduceMotionOf(this) || !isVisible()) {
        m_animation.reset();
        m_look = m_to;
        update();
        return;
    }
    m_animation = driver->animate(kConsoleTintDuration, ui::Easing::easeInOutCubic, [this](double t) {
        m_look = {ui::lerpArgb(m_from.fill, m_to.fill, t), ui::lerpArgb(m_from.gradientStart, m_to.gradientStart, t),
                  ui::lerpArgb(m_from.border, m_to.border, t), ui::lerpArgb(m_from.glow, m_to.glow, t)};
        update();
    });
}

void PlaybackConsoleShell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (qAlpha(m_look.glow) > 0) {
        // A glow under the frame, pulled in at the sides and pushed down.
        for (int i = 1; i <= 4; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(ui::withOpacity(m_look.glow, 0.25)));
            p.drawRoundedRect(box.adjusted(14 - i * 3, 10 + 14 - i * 3, -(14 - i * 3), 10 - 14 + i * 3), 12, 12);
        }
    }
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(m_look.gradientStart));
    gradient.setColorAt(0.42, QColor::fromRgba(m_look.fill));
    gradient.setColorAt(1, QColor::fromRgba(over(ui::themeOf(this).colors.surfaceContainer, 0xFF000000u, 0.18)));
    p.setBrush(gradient);
    p.setPen(qAlpha(m_look.border) > 0 ? QPen(QColor::fromRgba(m_look.border), 1) : QPen(Qt::transparent));
    p.drawRoundedRect(box, 12, 12);
}

RemoteStallHint::RemoteStallHint(const RoomViewInputs& inputs, QWidget* parent)
    : QWidget(parent), m_in(inputs), m_state(inputs.pane.scheduler.clock().now())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new HintLine(navGlyph::kHourglass, QStringLiteral("remoteStallHint"), this);
    layout->addWidget(line);
    m_text = line->findChild<QLabel*>();
    connect(&m_in.isMaster, &StateHolder::changed, this, &RemoteStallHint::check);
    connect(&m_in.roomPlayback, &StateHolder::changed, this, &RemoteStallHint::check);
    connect(&m_in.pane.room, &StateHolder::changed, this, &RemoteStallHint::check);
    check();
}

RemoteStallHint::~RemoteStallHint() = default;

QString RemoteStallHint::text() const
{
    return static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteStallHint")))->line();
}

void RemoteStallHint::check()
{
    const protocol::Ptr<protocol::Room>& room = m_in.pane.room.value();
    const Millis now = m_in.pane.scheduler.clock().now();
    const bool show = m_state.check({m_in.isMaster.value(), room.get(), m_in.roomPlayback.value().get()}, now);
    auto* line = static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteStallHint")));
    line->setLine(show && room ? std::optional(stallHintText(*room)) : std::nullopt);
    setVisible(show);
    // The master may relay the same position again and again, or nothing at all: the still position
    // is looked at again when its 6 s are up, so the hint does not wait for the next change.
    m_recheck.reset();
    if (const std::optional<Millis> until = m_state.pendingUntil())
        m_recheck = m_in.pane.scheduler.singleShot(std::max(Millis(0), *until - now), [this] { check(); });
}

RemoteDegradedHint::RemoteDegradedHint(const RoomViewInputs& inputs, QWidget* parent)
    : QWidget(parent), m_in(inputs)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new HintLine(navGlyph::kInfo, QStringLiteral("remoteDegradedHint"), this));
    m_text = findChild<QLabel*>();
    connect(&m_in.isMaster, &StateHolder::changed, this, &RemoteDegradedHint::sync);
    connect(&m_in.roomPlayback, &StateHolder::changed, this, &RemoteDegradedHint::sync);
    sync();
}

QString RemoteDegradedHint::text() const
{
    return static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteDegradedHint")))->line();
}

void RemoteDegradedHint::sync()
{
    const std::optional<QString> text = degradedHintText(m_in.isMaster.value(), m_in.roomPlayback.value().get());
    static_cast<HintLine*>(findChild<QWidget*>(QStringLiteral("remoteDegradedHint")))->setLine(text);
    setVisible(text.has_value());
}

// ---- the split ----

SplitPanes::SplitPanes(RightPaneWidthNotifier& width, QWidget* content, QWidget* console, QWidget* parent)
    : QWidget(parent), m_holder(width), m_content(content), m_console(console)
{
    setObjectName(QStringLiteral("splitPanes"));
    if (m_content)
        m_content->setParent(this);
    m_console->setParent(this);
    m_splitter = new ui::DragSplitter({.onDrag = [this](double delta) { resize(delta); },
                                       .label = AppLocalizations::roomSplitterLabel(),
                                       .value = {},
                                       .increasedValue = {},
                                       .decreasedValue = {},
                                       .onReset = [this] { m_holder.reset(); }},
                                      this);
    m_splitter->setObjectName(QStringLiteral("paneSplitter"));
    connect(&m_holder, &StateHolder::changed, this, &SplitPanes::relayout);
    relayout();
}

void SplitPanes::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->hide();
    m_content = content;
    if (m_content) {
        m_content->setParent(this);
        m_content->show();
    }
    relayout();
}

void SplitPanes::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SplitPanes::relayout()
{
    const ui::AppLayout layout = ui::AppLayout::of(this);
    const double windowWidth = window() ? window()->width() : width();
    const double available = width();
    const std::optional<double> chosen = m_holder.widthChosen() ? std::optional(m_holder.value()) : std::nullopt;
    m_width = splitConsoleWidth(layout.windowClass == ui::WindowClass::studio, chosen, available, windowWidth);
    const int consoleWidth = static_cast<int>(std::lround(m_width.width));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int contentWidth = std::max(0, width() - consoleWidth - static_cast<int>(kSplitGap));
    const QRect contentBox(rtl ? width() - contentWidth : 0, 0, contentWidth, height());
    const QRect consoleBox(rtl ? 0 : width() - consoleWidth, 0, consoleWidth, height());
    if (m_content)
        m_content->setGeometry(contentBox);
    m_console->setGeometry(consoleBox);
    // The splitter's middle strip lies exactly over the gap: its end edge is width − 16 from the
    // split's end edge.
    const int splitterEnd = consoleWidth - static_cast<int>(kSplitGap);
    const int x = rtl ? splitterEnd : width() - splitterEnd - ui::DragSplitter::kZoneWidth;
    m_splitter->setGeometry(x, 0, ui::DragSplitter::kZoneWidth, height());
    m_splitter->raise();
    auto text = [this](double v) { return consoleWidthText(v, m_width.upper, width()); };
    m_splitter->setConfig({.onDrag = [this](double delta) { resize(delta); },
                           .label = AppLocalizations::roomSplitterLabel(),
                           .value = text(m_width.width),
                           .increasedValue = text(m_width.width + 16),
                           .decreasedValue = text(m_width.width - 16),
                           .onReset = [this] { m_holder.reset(); }});
}

void SplitPanes::resize(double delta)
{
    const double current = m_holder.widthChosen() ? m_holder.value() : m_width.width;
    m_holder.set(draggedConsoleWidth(current, delta, m_width.upper, layoutDirection() == Qt::RightToLeft));
}

// ---- the room view ----

RoomView::RoomView(RoomViewInputs inputs, QWidget* parent)
    : QWidget(parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("roomView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&m_in.destination, &StateHolder::changed, this, &RoomView::syncDestination);
    connect(&m_in.librarySearch, &StateHolder::changed, this, &RoomView::syncBarInputs);
    if (ui::AppLayoutScope* scope = ui::AppLayoutScope::of(parent ? parent : this))
        connect(scope, &ui::AppLayoutScope::changed, this, &RoomView::rebuild);
    rebuild();
}

RoomView::~RoomView() = default;

void RoomView::openQueueWorkspace()
{
    if (m_workspaceOpen)
        return;
    m_workspaceOpen = true;
    if (m_form == Form::desktop)
        m_built = false, rebuild();
}

void RoomView::closeQueueWorkspace()
{
    if (!m_workspaceOpen)
        return;
    m_workspaceOpen = false;
    if (m_form == Form::desktop)
        m_built = false, rebuild();
}

void RoomView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Before the first layout the scope may not know the window yet: a class seen here wins.
    if (ui::AppLayout::of(this) != m_layout)
        rebuild();
    else
        syncBarInputs();
}

bool RoomView::eventFilter(QObject* watched, QEvent* event)
{
    // The wide bar's bound follows the console's own height.
    if (watched == m_console && event->type() == QEvent::Resize)
        syncBarInputs();
    return QWidget::eventFilter(watched, event);
}

void RoomView::rebuild()
{
    const ui::AppLayout layout = ui::AppLayout::of(this);
    const Form form = layout.split() ? Form::desktop : Form::tabs;
    const bool railChanged = layout.hasRail() != m_layout.hasRail();
    if (m_built && form == m_form && !railChanged) {
        m_layout = layout;
        syncBarInputs();
        return;
    }
    m_layout = layout;
    m_form = form;
    m_built = true;
    if (m_body) {
        // The content may be mid-event (a slot's own button): it goes once control returns.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    m_rail = nullptr;
    m_pages = nullptr;
    m_tabPages.clear();
    m_dock = nullptr;
    m_dockLayout = nullptr;
    m_split = nullptr;
    std::fill(std::begin(m_contentPanes), std::end(m_contentPanes), nullptr);
    m_console = nullptr;
    m_queue = nullptr;
    m_bar = {};
    m_body = new QWidget(this);
    m_body->setObjectName(form == Form::tabs ? QStringLiteral("roomTabs") : QStringLiteral("roomDesktop"));
    static_cast<QHBoxLayout*>(this->layout())->addWidget(m_body);
    if (form == Form::tabs)
        buildTabs();
    else
        buildDesktop();
    m_body->show();
    syncDestination();
}

QWidget* RoomView::makePage(RoomDestination destination, QWidget* parent)
{
    const RoomSlots& places = m_in.roomSlots;
    QWidget* page = nullptr;
    switch (destination) {
    case RoomDestination::now:
        page = places.nowTab ? places.nowTab(parent) : slotStandIn(AppLocalizations::roomNavNow(), parent);
        break;
    case RoomDestination::queue:
        page = places.queuePanel ? places.queuePanel({}, parent) : slotStandIn(AppLocalizations::roomNavQueue(), parent);
        break;
    case RoomDestination::music:
        page = places.library ? places.library(parent) : slotStandIn(AppLocalizations::roomNavMusic(), parent);
        break;
    case RoomDestination::practice:
        page = places.practice ? places.practice(parent) : slotStandIn(AppLocalizations::roomNavPlans(), parent);
        break;
    case RoomDestination::room:
        page = places.roomPane ? places.roomPane(parent) : slotStandIn(AppLocalizations::roomNavRoom(), parent);
        break;
    }
    page->setProperty("roomDestination", static_cast<int>(destination));
    return page;
}

void RoomView::buildConsoleColumn(QVBoxLayout* column, QueueSlotArgs queue)
{
    QWidget* host = column->parentWidget();
    if (m_in.roomSlots.audioStatusLine)
        column->addWidget(m_in.roomSlots.audioStatusLine(false, host));
    column->addWidget(new RemoteStallHint(m_in, host));
    column->addWidget(new RemoteDegradedHint(m_in, host));
    if (m_in.roomSlots.nowPlayingBar) {
        m_bar = m_in.roomSlots.nowPlayingBar(host);
        if (m_bar.widget)
            column->addWidget(m_bar.widget);
    }
    QWidget* divider = dividerLine(ui::withOpacity(ui::themeOf(host).colors.outlineVariant, 0.6), false, host);
    divider->setObjectName(QStringLiteral("consoleDivider"));
    column->addWidget(divider);
    m_queue = m_in.roomSlots.queuePanel ? m_in.roomSlots.queuePanel(std::move(queue), host)
                                    : slotStandIn(AppLocalizations::roomNavQueue(), host);
    column->addWidget(m_queue, 1);
}

void RoomView::buildTabs()
{
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    if (m_layout.hasRail()) {
        m_rail = new RoomRail(m_in, true, m_body);
        row->addWidget(m_rail);
        row->addWidget(dividerLine(ui::themeOf(this).colors.outlineVariant, true, m_body));
        row->addSpacing(16);
    }
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addLayout(column, 1);
    m_pages = new QStackedWidget(m_body);
    m_pages->setObjectName(QStringLiteral("roomPages"));
    for (RoomDestination destination :
         {RoomDestination::now, RoomDestination::queue, RoomDestination::music, RoomDestination::practice, RoomDestination::room}) {
        QWidget* page = makePage(destination, m_pages);
        m_pages->addWidget(page);
        m_tabPages << page;
    }
    column->addWidget(m_pages, 1);
    m_dock = new QWidget(m_body);
    m_dock->setObjectName(QStringLiteral("roomDock"));
    m_dockLayout = new QVBoxLayout(m_dock);
    m_dockLayout->setContentsMargins(0, 0, 0, 0);
    m_dockLayout->setSpacing(0);
    if (m_in.roomSlots.audioStatusLine)
        m_dockLayout->addWidget(m_in.roomSlots.audioStatusLine(true, m_dock));
    m_dockLayout->addWidget(new RemoteStallHint(m_in, m_dock));
    m_dockLayout->addWidget(new RemoteDegradedHint(m_in, m_dock));
    m_dockLayout->addSpacing(12);
    if (m_in.roomSlots.nowPlayingBar) {
        m_bar = m_in.roomSlots.nowPlayingBar(m_dock);
        if (m_bar.widget)
            m_dockLayout->addWidget(m_bar.widget);
    }
    column->addWidget(m_dock);
}

void RoomView::buildDesktop()
{
    auto* row = new QHBoxLayout(m_body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new RoomRail(m_in, false, m_body);
    row->addWidget(m_rail);
    row->addWidget(dividerLine(ui::themeOf(this).colors.outlineVariant, true, m_body));
    m_console = new PlaybackConsoleShell(m_in, m_body);
    if (m_workspaceOpen) {
        m_console->setObjectName(QStringLiteral("queueWorkspace"));
        buildConsoleColumn(m_console->column(), {.workspace = true, .onCloseWorkspace = [this] { closeQueueWorkspace(); }});
        m_console->installEventFilter(this);
        row->addWidget(m_console, 1);
        return;
    }
    buildConsoleColumn(m_console->column(), {.workspace = false, .onOpenWorkspace = [this] { openQueueWorkspace(); }});
    m_console->installEventFilter(this);
    m_split = new SplitPanes(m_in.rightPaneWidth, nullptr, m_console, m_body);
    row->addWidget(m_split, 1);
}

QWidget* RoomView::page(RoomDestination destination) const
{
    if (m_form == Form::tabs)
        return m_tabPages.value(phoneIndex(destination));
    return m_contentPanes[static_cast<int>(desktopContentOf(destination))];
}

QWidget* RoomView::shownContent() const
{
    if (m_form == Form::tabs)
        return m_pages ? m_pages->currentWidget() : nullptr;
    return m_split ? m_split->content() : nullptr;
}

void RoomView::syncDestination()
{
    const RoomDestination destination = m_in.destination.value();
    if (m_form == Form::tabs && m_pages) {
        m_pages->setCurrentIndex(phoneIndex(destination));
        m_dock->setVisible(destination != RoomDestination::now);
    } else if (m_split) {
        const DesktopContent content = desktopContentOf(destination);
        QWidget*& pane = m_contentPanes[static_cast<int>(content)];
        if (!pane) {
            // Each pane is made the first time it is chosen and kept while the split lives.
            const RoomDestination made = content == DesktopContent::practice ? RoomDestination::practice
                                         : content == DesktopContent::room   ? RoomDestination::room
                                                                             : RoomDestination::music;
            pane = makePage(made, m_split);
        }
        m_split->setContent(pane);
    }
    syncBarInputs();
}

int RoomView::barGap() const
{
    const bool search = m_in.destination.value() == RoomDestination::music && m_in.librarySearch.value();
    return search ? 8 : 12;
}

void RoomView::syncBarInputs()
{
    if (m_form == Form::tabs && m_dockLayout) {
        // The spacer before the bar is the dock's last but one item.
        const int gapIndex = m_dockLayout->count() - (m_bar.widget ? 2 : 1);
        if (QLayoutItem* item = m_dockLayout->itemAt(gapIndex); item && item->spacerItem()) {
            item->spacerItem()->changeSize(0, barGap(), QSizePolicy::Minimum, QSizePolicy::Fixed);
            m_dockLayout->invalidate();
        }
        m_barInputs = {.wide = false,
                       .search = barGap() == 8,
                       .maxHeight = std::max(0.0, tabBarMaxHeight(height()))};
    } else if (m_console) {
        m_barInputs = {.wide = true, .search = false, .maxHeight = std::max(0.0, consoleBarMaxHeight(m_console->height()))};
    }
    if (m_bar.setInputs)
        m_bar.setInputs(m_barInputs);
}

} // namespace fc::screens
