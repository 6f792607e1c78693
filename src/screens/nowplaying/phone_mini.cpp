/*
 * Builds the slim player bar for an active song and keeps it current. A column holds a status
 * footnote, whose slot animates its height, above a tap area with a switchable song row and a thin
 * progress strip. The subtitle and the strip each watch their own selection of the player state,
 * so a speed change or a position tick reaches just the widget that shows it. A new song enters
 * through setSong, which hands the switcher a builder for a fresh row, while the footnote and the
 * strip stay. A tap or an upward fling passes the last reported cover rectangle to the open
 * callback.
 */
#include "screens/nowplaying/phone_mini.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/cover_flight.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/nowplaying/status_lines.h"
#include "screens/nowplaying/transport_buttons.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/playback_shortcuts.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace fc::screens {

using audio::PlayerState;
using l10n::AppLocalizations;

namespace {


} // namespace

// ---- size animation ---------------------------------------------------------------------------------

SizeAnimatedSlot::SizeAnimatedSlot(ui::AnimationDriver& driver, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
    , m_child(child)
{
    // The slot becomes the parent, so it owns the child and gets the layout requests the child
    // posts to its parent.
    child->setParent(this);
    child->installEventFilter(this);
    // Fixed height makes the surrounding layout give exactly the height from sizeHint(), which is
    // the animated one.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // This first call records the child's present height without an animation.
    follow();
}

// Runs before the base class deletes the children, so events the child gets while it is torn down
// no longer reach a half-destroyed slot.
SizeAnimatedSlot::~SizeAnimatedSlot()
{
    m_child->removeEventFilter(this);
}

// The width comes from the child but the height from the animation: halfway from 0 to 40 the
// layout is told 20.
QSize SizeAnimatedSlot::sizeHint() const
{
    return {m_child->sizeHint().width(), int(std::lround(m_height))};
}

bool SizeAnimatedSlot::event(QEvent* event)
{
    // The child asks its parent (this slot) for a new layout when its size hint changes.
    if (event->type() == QEvent::LayoutRequest)
        follow();
    return QWidget::event(event);
}

bool SizeAnimatedSlot::eventFilter(QObject* watched, QEvent* event)
{
    // Show and Hide go to the child itself, so the slot has to listen in on them. The event is
    // passed on unchanged either way.
    if (watched == m_child && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show
                               || event->type() == QEvent::Hide))
        follow();
    return QWidget::eventFilter(watched, event);
}

// Compares the height the child wants with the height being aimed at, then jumps, does nothing, or
// starts a run. It may be called as often as events arrive.
void SizeAnimatedSlot::follow()
{
    // isHidden() is true only for a child that was itself hidden. With isVisible(), a child in a
    // window that is not shown yet would count as 0.
    const double target = m_child->isHidden() ? 0 : m_child->sizeHint().height();
    // The first size is taken as it is; so is every size while motion is reduced.
    if (!m_known || ui::reduceMotionOf(this)) {
        m_known = true;
        // A run still in progress is dropped first, or its next frame would overwrite the height
        // set here.
        m_animation.reset();
        m_height = m_to = target;
        updateGeometry();
        // A changed hint brings a resize event only if the slot's size really changes, so the
        // child is placed directly. The handler never reads its event, which makes null fine.
        resizeEvent(nullptr);
        return;
    }
    // Compared with the goal, not the current height: repeated requests during a run would
    // otherwise start it over each time.
    if (target == m_to)
        return;
    // Starts from the height on screen, so a change of mind midway does not jump. At 30 on the way
    // to 40, a new target of 0 runs from 30 down to 0.
    m_from = m_height;
    m_to = target;
    m_animation = m_driver.animate(kDuration, ui::Easing::easeOutCubic, [this](double t) {
        m_height = m_from + (m_to - m_from) * t;
        // Makes the parent layout ask for sizeHint() again, which is what resizes the slot on each
        // frame.
        updateGeometry();
    });
}

void SizeAnimatedSlot::resizeEvent(QResizeEvent*)
{
    // Anchored at the top: the child keeps its own height and is cut at the bottom while it grows.
    m_child->setGeometry(0, 0, width(), std::max(m_child->sizeHint().height(), 0));
}

// ---- subtitle ---------------------------------------------------------------------------------------

PhoneMiniSubtitle::PhoneMiniSubtitle(audio::PlayerController& player, protocol::Ptr<protocol::QueueItem> item,
                                     protocol::Ptr<protocol::Track> song, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("phoneMiniSubtitle"));
    // The width hint is ignored, so a long text is cut to the width the row offers instead of
    // widening the bar.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The watch calls back once right here, so the text is set before the first paint. Item and
    // song are captured by value: this subtitle keeps describing the song its row was made for,
    // even after the player has moved on.
    watchPlayerSelection<double>(this, player, [](const PlayerState& state) { return state.speed(); },
                                 [this, item, song](const double& speed) {
                                     m_text = item ? phoneMiniSubtitle(*item, song.get(), speed) : QString();
                                     setAccessibleName(m_text);
                                     update();
                                 });
}

QSize PhoneMiniSubtitle::sizeHint() const
{
    const ui::TextStyle& style = ui::themeOf(this).text.bodySmall;
    return {0, int(std::ceil(style.size * 1.15))};
}

QSize PhoneMiniSubtitle::minimumSizeHint() const
{
    return sizeHint();
}

void PhoneMiniSubtitle::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.bodySmall;
    style.height = 1.15;
    const QFont font = style.font(ui::textScaleOf(this));
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    // Shortened at paint time for the current width and font. m_text stays whole for the
    // accessible name.
    const QString shown = ui::elidedLine(QFontMetrics(font), m_text, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---- progress ---------------------------------------------------------------------------------------

PhoneMiniProgressWatcher::PhoneMiniProgressWatcher(audio::PlayerController& player, ui::AnimationDriver& driver,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_driver(driver)
{
    setObjectName(QStringLiteral("phone-mini-progress"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Looks are compared as a whole, so a position tick that leaves the look equal causes neither
    // a repaint nor an accessibility event.
    watchPlayerSelection<MiniProgressLook>(
        this, player,
        [](const PlayerState& state) {
            // Without an item the song is null, and the look is then worked out from the other
            // values.
            const protocol::Track* song = state.item() ? state.item()->track().get() : nullptr;
            return miniProgressLookOf(state.position(), state.duration(), song, state.loading(), state.playing());
        },
        [this](const MiniProgressLook& look) { apply(look); });
}

PhoneMiniProgressWatcher::~PhoneMiniProgressWatcher() = default;

// Takes over a new look, tells assistive tools what changed, and brings the sweep in line. The
// comparisons must come before m_look is overwritten; m_known makes the first look count as a
// change.
void PhoneMiniProgressWatcher::apply(const MiniProgressLook& look)
{
    const bool nameChanged = !m_known || look.accessibleName != m_look.accessibleName;
    const bool valueChanged = !m_known || look.accessibleValue != m_look.accessibleValue;
    m_known = true;
    m_look = look;
    setAccessibleName(look.accessibleName);
    // A look without a value clears the description, so no old number stays behind.
    setAccessibleDescription(look.accessibleValue ? QString::number(*look.accessibleValue) : QString());
    if (nameChanged) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    // A value that disappears is not announced, since there is no number to send.
    if (valueChanged && look.accessibleValue) {
        QAccessibleValueChangeEvent event(this, *look.accessibleValue);
        QAccessible::updateAccessibility(&event);
    }
    // Must follow the assignment of m_look, which decides whether the sweep runs.
    runSweep();
    update();
}

// Starts, keeps or stops the frame clock to match the present state, so it can be called after any
// change.
void PhoneMiniProgressWatcher::runSweep()
{
    // In the constructor the widget is not visible yet, so the first look never starts the clock;
    // showEvent() does it.
    const bool wanted = m_look.indeterminate && isVisible() && !ui::reduceMotionOf(this);
    if (!wanted) {
        m_clock.reset();
        return;
    }
    // A running clock is kept, or each new look during loading would send the stripe back to its
    // start.
    if (m_clock)
        return;
    m_clock = m_driver.frameClock([this](Millis elapsed) {
        // One pass takes 1400 ms and fmod wraps it: 2100 ms gives 1.5, which becomes 0.5, half a
        // pass.
        m_sweep = std::fmod(double(elapsed.count()) / 1400.0, 1.0);
        update();
    });
}

void PhoneMiniProgressWatcher::showEvent(QShowEvent*)
{
    runSweep();
}

void PhoneMiniProgressWatcher::hideEvent(QHideEvent*)
{
    // No frames are spent on a hidden bar. showEvent() starts the clock again if the look is still
    // indeterminate.
    m_clock.reset();
}

void PhoneMiniProgressWatcher::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    // The clip rounds the ends of the track, and of a stripe that is partly outside it.
    painter.setClipPath(clip);
    painter.fillRect(track, QColor::fromRgba(theme.colors.surfaceContainerHighest));
    const bool accent = m_look.accent && !m_look.indeterminate;
    const QColor fill = accent ? QColor::fromRgba(theme.accent.accentGraphic) : ui::fadedColor(theme.colors.onSurfaceVariant, 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    if (m_look.indeterminate) {
        // A stripe a third of the track wide sweeping across it.
        const double stripe = track.width() / 3;
        // The stripe starts and ends fully out of sight, so the wrap is not seen. On a track 300
        // wide it is 100 wide and its left edge goes from -100 through 100 at half a pass to 300.
        const double left = -stripe + (track.width() + stripe) * m_sweep;
        painter.drawRoundedRect(QRectF(left, 0, stripe, track.height()), radius, radius);
        return;
    }
    if (m_look.fraction > 0)
        painter.drawRoundedRect(QRectF(0, 0, track.width() * m_look.fraction, track.height()), radius, radius);
}

// ---- tap area ---------------------------------------------------------------------------------------

PhoneMiniTapArea::PhoneMiniTapArea(std::function<void()> open, QWidget* parent)
    : QAbstractButton(parent)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("phoneMiniOpen"));
    setAccessibleName(AppLocalizations::openFullScreenPlayer());
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(56);
    // The keyboard's Space and Enter (the mouse is handled below, with the fling).
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a tap area without a callback does
        // nothing.
        if (m_open)
            m_open();
    });
}

QSize PhoneMiniTapArea::sizeHint() const
{
    // Without a layout the size is invalid, with height -1, and the minimum of 56 wins.
    const QSize inner = layout() ? layout()->sizeHint() : QSize();
    return {inner.width(), std::max(56, inner.height())};
}

QSize PhoneMiniTapArea::minimumSizeHint() const
{
    const QSize inner = layout() ? layout()->minimumSize() : QSize();
    return {inner.width(), std::max(56, inner.height())};
}

void PhoneMiniTapArea::paintEvent(QPaintEvent*)
{
    // The children draw the content; the button itself paints nothing but its focus ring.
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(ui::themeOf(this).colors.primary), 1.5));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
}

// The mouse handlers do not call the base class, so the mouse never triggers clicked and m_open is
// not run twice for one tap.
void PhoneMiniTapArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_fling.press(event->position().y(), event->timestamp());
    setDown(true);
}

void PhoneMiniTapArea::mouseMoveEvent(QMouseEvent* event)
{
    m_fling.move(event->position().y(), event->timestamp());
}

void PhoneMiniTapArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Released before m_open runs, so the button does not stay down while the player opens.
    setDown(false);
    const std::optional<FlingTracker::Release> release = m_fling.release(event->position().y(), event->timestamp());
    if (release && release->opensPlayer() && m_open)
        m_open();
}

// ---- the mini bar -----------------------------------------------------------------------------------

PhoneMiniActive::PhoneMiniActive(BarServices services, ActiveSong song, OpenPlayer openPlayer, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_song(std::move(song))
    , m_openPlayer(std::move(openPlayer))
{
    setObjectName(QStringLiteral("phone-mini-player"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Made without a parent; the slot adopts it on the next line.
    m_footnote = new PhoneStatusFootnote(m_services, m_song.support, false);
    column->addWidget(new SizeAnimatedSlot(m_services.driver, m_footnote, this));

    m_tap = new PhoneMiniTapArea(
        [this] {
            // The spot is read at the moment of the tap, so the flight starts from the latest
            // reported place and not from one known at construction.
            if (m_openPlayer)
                m_openPlayer(miniCoverSpot().rect());
        },
        this);
    auto* inner = new QVBoxLayout(m_tap);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    m_switcher = new SongRowSwitcher(m_services.driver, m_tap);
    m_switcher->setMinimumHeight(48);
    inner->addWidget(m_switcher);
    inner->addSpacing(5);
    m_progress = new PhoneMiniProgressWatcher(m_services.player, m_services.driver, m_tap);
    inner->addWidget(m_progress);
    column->addWidget(m_tap);
    // The first row takes the same path as later ones, so the switcher must exist by now. The
    // argument is passed by value, which copies m_song before it is assigned back.
    setSong(m_song);
}

void PhoneMiniActive::setSong(ActiveSong song)
{
    m_song = std::move(song);
    // A song without an item is stored, but the row on screen stays as it is.
    if (!m_song.item)
        return;
    // The builder reads m_song when the switcher calls it, so m_song has to be replaced first.
    m_switcher->switchTo(trackSwitchKey(QStringLiteral("track-"), *m_song.item), [this] { return makeRow(m_song); });
}

// Builds one complete row for the switcher. The theme is taken from the bar, because the new row
// has no parent yet through which to find it.
QWidget* PhoneMiniActive::makeRow(const ActiveSong& active)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("songRow"));
    row->setMinimumHeight(48);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* cover = new PulsingArtwork(m_services, active.song, active.httpBase, 44, 8, row);
    cover->setObjectName(QStringLiteral("miniCover"));
    // A picture to the eye only; the title says what plays.
    cover->setAccessibleName(QString());
    new ReportsRect(cover, miniCoverSpot());
    line->addWidget(cover, 0, Qt::AlignVCenter);
    line->addSpacing(10);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // This stretch and the one after the subtitle keep the two lines centred in the row's height.
    column->addStretch(1);
    ui::TextStyle titleStyle = theme.text.titleSmall;
    titleStyle.weight = 700;
    titleStyle.letterSpacing = -0.1;
    titleStyle.height = 1.15;
    titleStyle.color = theme.colors.onSurface;
    const QString title = active.song ? QString::fromStdString(active.song->title()) : QString();
    auto* titleLine = new ui::ElidedLabel(title, titleStyle, titleStyle.color, row);
    titleLine->setObjectName(QStringLiteral("title"));
    column->addWidget(titleLine);
    auto* subtitle = new PhoneMiniSubtitle(m_services.player, active.item, active.song, row);
    column->addWidget(subtitle);
    column->addStretch(1);
    line->addLayout(column, 1);
    line->addSpacing(6);
    line->addWidget(new PlayPauseWatcher(m_services.player, 48, row), 0, Qt::AlignVCenter);
    auto* next = new TransportIconButton(
        {.tooltip = ui::tooltipWithShortcut(AppLocalizations::transportNext(), AppLocalizations::shortcutNext()),
         .onPressed = [&player = m_services.player] { player.next(); },
         .icon = ui::icons::kSkipNext,
         .color = theme.colors.onSurfaceVariant,
         .size = 48,
         .iconSize = 24},
        row);
    next->setObjectName(QStringLiteral("nowPlayingNext"));
    line->addWidget(next, 0, Qt::AlignVCenter);
    // A new title is read out.
    QAccessibleEvent event(titleLine, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    return row;
}

// Looked up on each call because rows are replaced: a stored pointer could belong to an old row.
// Null before there is a row; cover() and playPause() work the same way.
PhoneMiniSubtitle* PhoneMiniActive::subtitle() const
{
    return m_switcher->row() ? m_switcher->row()->findChild<PhoneMiniSubtitle*>() : nullptr;
}

PulsingArtwork* PhoneMiniActive::cover() const
{
    return m_switcher->row() ? m_switcher->row()->findChild<PulsingArtwork*>(QStringLiteral("miniCover")) : nullptr;
}

PlayPauseWatcher* PhoneMiniActive::playPause() const
{
    return m_switcher->row() ? m_switcher->row()->findChild<PlayPauseWatcher*>() : nullptr;
}

} // namespace fc::screens
