/*
 * Paints the round transport buttons itself and links them to the player. In the play/pause,
 * previous and next buttons, a PressFeedback child turns pressed and released into a changing
 * scale, which paintEvent reads to shrink the drawing. State and commands run in opposite
 * directions: a click calls a handler that asks the player to act, and the play/pause disc changes
 * its look only when the watcher passes the player's new state to setLook. The speed reset button
 * has no press scaling and is enabled exactly while it has a handler.
 */
#include "screens/nowplaying/transport_buttons.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/playback_shortcuts.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QColor>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// The large disc shrinks less than the icon buttons: 100 pixels become 96.5 on the disc but 94 on
// an icon button.
constexpr double kDiscPressedScale = 0.965;
constexpr double kIconPressedScale = 0.94;

// Multiplies the colour's own alpha instead of replacing it, so a half-transparent theme colour at
// 0.3 ends at 0.15.
QColor barAlpha(quint32 argb, double alpha)
{
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// Fast at first, then slowing: halfway in time, t = 0.5, gives 1 - 0.125 = 0.875 of the way. The
// ends stay exactly 0 and 1.
double easeOutCubic(double t)
{
    const double u = 1 - t;
    return 1 - u * u * u;
}

// Scales the painter about the widget's centre.
void scaleAboutCentre(QPainter& painter, const QRectF& rect, double scale)
{
    // The painter applies the last transform first: the centre moves to the origin, the scale acts
    // there, and the centre moves back. For a box from 0 to 40 at 0.94 the edges land on 1.2 and
    // 38.8; scaling alone would pull the drawing towards the top left.
    const QPointF centre = rect.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

} // namespace

// ---- press feedback ---------------------------------------------------------------------------------

PressFeedback::PressFeedback(QAbstractButton* button, double pressedScale)
    : QObject(button)
    , m_button(button)
    , m_pressedScale(pressedScale)
{
    connect(button, &QAbstractButton::pressed, this, [this] { animateTo(m_pressedScale); });
    connect(button, &QAbstractButton::released, this, [this] { animateTo(1); });
}

PressFeedback::~PressFeedback() = default;

void PressFeedback::animateTo(double target)
{
    // Without an animation driver the scale jumps straight to its target, so the button still
    // shows the press.
    ui::AnimationDriver* driver = ui::animationDriverOf(m_button);
    if (!driver) {
        m_scale = target;
        m_button->update();
        return;
    }
    // Starts from the current scale and not from the opposite end, so a release in the middle of a
    // press turns back without a jump. The driver runs linearly because the easing is applied in
    // the callback; a curve in both places would ease twice.
    const double from = m_scale;
    m_animation = driver->animate(kDuration, ui::Easing::linear, [this, from, target](double t) {
        m_scale = from + (target - from) * easeOutCubic(t);
        m_button->update();
    });
}

// ---- the disc ---------------------------------------------------------------------------------------

PlayPauseButton::PlayPauseButton(double size, std::function<void()> onToggle, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_press(new PressFeedback(this, kDiscPressedScale))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The glow reaches beyond the disc; the widget keeps room for it.
    const int pad = qCeil(0.28 * size / 2);
    // For size 56 the pad is ceil(7.84) = 8 on each side, which makes a widget of 72. The whole
    // square takes clicks, not just the disc.
    setFixedSize(qRound(size) + 2 * pad, qRound(size) + 2 * pad);
    connect(this, &QAbstractButton::clicked, this, [this, onToggle = std::move(onToggle)] {
        if (isEnabled() && onToggle)
            onToggle();
    });
    // Starts disabled, so nothing can be toggled until setLook has been given a real state.
    setLook(false, false);
}

void PlayPauseButton::setLook(bool playing, bool enabled)
{
    m_playing = playing;
    setEnabled(enabled);
    // The text names what a click will do, not the present state: while playing it says pause.
    const QString tip = ui::tooltipWithShortcut(playing ? AppLocalizations::transportPause() : AppLocalizations::transportPlay(),
                                                AppLocalizations::shortcutPlayPause());
    setToolTip(tip);
    setAccessibleName(tip);
    update();
}

QSize PlayPauseButton::sizeHint() const
{
    // The size is fixed in the constructor, so it is valid as a hint even before any layout has
    // run.
    return size();
}

void PlayPauseButton::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(QPointF((width() - m_size) / 2, (height() - m_size) / 2), QSizeF(m_size, m_size));
    scaleAboutCentre(painter, disc, m_press->scale());
    const bool enabled = isEnabled();
    if (enabled) {
        // A soft halo in the primary colour at 30 %, reaching 0.28 × size beyond a disc 4 smaller.
        const double blur = 0.28 * m_size;
        const double inner = m_size / 2 - 4;
        QRadialGradient glow(disc.center(), inner + blur);
        // The halo keeps its strength up to the inner radius and fades from there. For size 56,
        // inner is 24 and blur 15.68, so the fade starts at 24 / 39.68, about 0.6 of the radius.
        // The disc is drawn afterwards and covers the middle.
        glow.setColorAt(0, barAlpha(colors.primary, 0.3));
        glow.setColorAt(inner / (inner + blur), barAlpha(colors.primary, 0.3));
        glow.setColorAt(1, barAlpha(colors.primary, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(disc.center(), inner + blur, inner + blur);
    }
    painter.setPen(Qt::NoPen);
    // A container colour of 0 counts as not set, and the disabled disc then uses the plain
    // surface.
    painter.setBrush(QColor::fromRgba(enabled ? colors.primary
                                              : (colors.surfaceContainerHighest ? colors.surfaceContainerHighest : colors.surface)));
    painter.drawEllipse(disc);
    ui::paintIcon(painter, disc, m_playing ? ui::icons::kPause : ui::icons::kPlayArrow, m_size / 2,
                  enabled ? colors.onPrimary : colors.onSurfaceVariant);
    // The ring lies 3 pixels outside the disc, within the padding, and shrinks with it because the
    // painter is already scaled.
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(colors.onSurface), 2));
        painter.drawEllipse(disc.adjusted(-3, -3, 3, 3));
    }
}

PlayPauseWatcher::PlayPauseWatcher(audio::PlayerController& player, double size, QWidget* parent)
    : QWidget(parent)
    , m_button(new PlayPauseButton(size, [&player] { startDetached(player.togglePlayPause(), QStringLiteral("play/pause")); }, this))
{
    // The button's click handler holds the player by reference, so the player must outlive this
    // widget.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button);
    // playPauseLookOf reduces the player state to what the disc shows, so the callback needs
    // nothing else from the player.
    m_rebuilds = watchPlayerSelection<PlayPauseLook>(this, player, playPauseLookOf, [this](const PlayPauseLook& look) {
        m_button->setLook(look.playing, look.enabled);
    });
}

QSize PlayPauseWatcher::sizeHint() const
{
    return m_button->size();
}

// ---- previous, next ---------------------------------------------------------------------------------

TransportIconButton::TransportIconButton(Fields fields, QWidget* parent)
    : QAbstractButton(parent)
    , m_fields(std::move(fields))
    , m_press(new PressFeedback(this, kIconPressedScale))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(qRound(m_fields.size), qRound(m_fields.size));
    setToolTip(m_fields.tooltip);
    setAccessibleName(m_fields.tooltip);
    // The onPressed handler runs on clicked, so letting go outside the button cancels the action.
    // An empty handler is allowed and does nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_fields.onPressed)
            m_fields.onPressed();
    });
}

QSize TransportIconButton::sizeHint() const
{
    return size();
}

void TransportIconButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TransportIconButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TransportIconButton::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    const quint32 color = m_fields.color.value_or(colors.onSurface);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    scaleAboutCentre(painter, box, m_press->scale());
    // Being held down wins over hover and focus, with 0.12 against 0.08. The highlight uses the
    // icon's own colour, so it suits a button with a custom one.
    if (isDown() || m_hovered || hasFocus()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(barAlpha(color, isDown() ? 0.12 : 0.08));
        painter.drawEllipse(box);
    }
    ui::paintIcon(painter, box, m_fields.icon, m_fields.iconSize, color);
}

TransportIconButton* makePreviousButton(audio::PlayerController& player, QWidget* parent)
{
    // The handler refers to the player and does not own it, so the player has to outlive the
    // button. The parent owns the button.
    auto* button = new TransportIconButton(
        {.tooltip = ui::tooltipWithShortcut(AppLocalizations::transportPrevious(), AppLocalizations::shortcutPrevious()),
         .onPressed = [&player] { player.prev(); },
         .icon = ui::icons::kSkipPrevious},
        parent);
    button->setObjectName(QStringLiteral("nowPlayingPrevious"));
    return button;
}

TransportIconButton* makeNextButton(audio::PlayerController& player, QWidget* parent)
{
    auto* button = new TransportIconButton(
        {.tooltip = ui::tooltipWithShortcut(AppLocalizations::transportNext(), AppLocalizations::shortcutNext()),
         .onPressed = [&player] { player.next(); },
         .icon = ui::icons::kSkipNext},
        parent);
    button->setObjectName(QStringLiteral("nowPlayingNext"));
    return button;
}

// ---- speed reset ------------------------------------------------------------------------------------

SpeedResetButton::SpeedResetButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(48, 48);
    setToolTip(AppLocalizations::tempoResetSpeed());
    setAccessibleName(AppLocalizations::tempoResetSpeed());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onReset)
            m_onReset();
    });
    // Disabled until setOnReset supplies a handler.
    setEnabled(false);
}

void SpeedResetButton::setOnReset(std::function<void()> onReset)
{
    // An empty function is the way to switch the button off: it clears the handler and disables
    // the button in one call, so the two cannot disagree.
    m_onReset = std::move(onReset);
    setEnabled(bool(m_onReset));
    update();
}

void SpeedResetButton::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& colors = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isEnabled() && (isDown() || hasFocus())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(barAlpha(colors.onSurfaceVariant, 0.12));
        painter.drawEllipse(QRectF(rect()));
    }
    // The fade for the disabled state sits in the alpha channel. rgba() carries it on to
    // paintIcon, where rgb() would make the icon opaque again.
    const QColor icon = barAlpha(colors.onSurfaceVariant, isEnabled() ? 1.0 : 0.38);
    ui::paintIcon(painter, rect(), ui::icons::kReplay, 22, icon.rgba());
}

} // namespace fc::screens
