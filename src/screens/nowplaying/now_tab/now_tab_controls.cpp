/*
 * Turns player, room and audio-device state into controls and sends taps back to the player. The
 * tempo row and the transport watch a small selection of the player state plus the device holder;
 * a change to either leads to refresh(), which asks a model function what to show and pushes the
 * answer into the child widgets. The steppers hand taps and holds to a step-hold object, whose
 * live steps set the speed. The up-next card follows the room instead and paints its own text,
 * while the idle panel is laid out once, in its constructor.
 */
#include "screens/nowplaying/now_tab/now_tab.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "screens/nowplaying/now_tab/now_tab_parts.h"
#include "screens/nowplaying/player_selection.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/tempo_readout.h"
#include "ui/theme/color_tokens.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"
#include "util/library/tempo.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

// The Now tab's controls and cards: the tempo steppers and row, the transport, the up-next card and
// the idle panel.

namespace fc::screens {

using l10n::AppLocalizations;

// ---- TempoStepper ----

TempoStepper::TempoStepper(audio::PlayerController& player, Scheduler& scheduler, int step, QWidget* parent)
    : QAbstractButton(parent)
    , m_player(player)
    , m_scheduler(scheduler)
    , m_step(step)
    , m_hold(scheduler, {}, {}, ui::StepHold::steady(kTempoRepeat))
{
    // The hold starts with empty callbacks: its commit is set below, and its step arrives with the
    // first setLook() that enables the button.
    setObjectName(step < 0 ? QStringLiteral("now-tempo-slower") : QStringLiteral("now-tempo-faster"));
    setFocusPolicy(Qt::StrongFocus);
    // The live steps only stream the speed; the commit stores the speed reached on the song.
    m_hold.setCommit([this] { m_player.commitSpeed(m_player.value().speed()); });
}

// Removal stops a repeat without a commit: the hold's timer goes with it.
TempoStepper::~TempoStepper() = default;

// Works from the player's speed at the moment of the call, so repeated steps build on one another.
// With no item, or an item that is not a track, song is null and stepSpeedByBpm() still gets
// kNowFallbackStep to work with.
double TempoStepper::next() const
{
    const audio::PlayerState& state = m_player.value();
    const protocol::QueueItem* item = state.item().get();
    const protocol::Track* song = item && item->kind() == protocol::QueueItemKind::track ? item->track().get() : nullptr;
    return stepSpeedByBpm(song, m_step, state.speed(), kNowFallbackStep);
}

// One step, shared by taps and hold repeats through the callback that setLook() installs.
void TempoStepper::stepOnce()
{
    haptic("selection click");
    m_player.setSpeed(next());
}

// NowTempo::refresh() calls this when a changed model is visible, possibly in the middle of a
// hold. The order matters: read the old state, swap the hold's step, then set the widget's enabled
// flag, which runs changeEvent() at once.
void TempoStepper::setLook(const QString& label, bool enabled, double diameter)
{
    setToolTip(label);
    setAccessibleName(label);
    if (diameter != m_diameter) {
        m_diameter = diameter;
        setFixedSize(sizeHint());
    }
    // Must be read before the next two calls, as they change what it reports; the fade below needs
    // the old value to detect a change.
    const bool was = isEnabled() && m_hold.enabled();
    // Disabling during a hold ends it here and commits the speed reached: a disabled button gets no
    // press end of its own.
    m_hold.setStep(enabled ? std::function<void()>([this] { stepOnce(); }) : std::function<void()>());
    setEnabled(enabled);
    if (was != enabled) {
        // The colours move over 200 ms.
        const double from = m_enabledMix, to = enabled ? 1 : 0;
        // Drops a running fade first, so that its callback stops writing m_enabledMix.
        m_mixAnimation.reset();
        ui::AnimationDriver* driver = ui::animationDriverOf(this);
        if (driver && !ui::reduceMotionOf(this) && from != to)
            m_mixAnimation = driver->animate(Millis(200), ui::Easing::easeInOutCubic, [this, from, to](double t) {
                // A fade starts from the mix already reached, so a reversal does not jump: enabled
                // again at 0.4, the mix is 0.4 + 0.6 * 0.5 = 0.7 when the eased t is 0.5.
                m_enabledMix = from + (to - from) * t;
                update();
            });
        else
            m_enabledMix = to;
    }
    update();
}

QSize TempoStepper::sizeHint() const
{
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

// Handles the press without the base class, so the mouse works through the hold and not through a
// clicked signal. A press begins as a possible tap and becomes a hold once the platform's
// press-and-hold interval runs out.
void TempoStepper::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_hold.enabled())
        return;
    m_pressed = true;
    setDown(true);
    const Millis delay(QGuiApplication::styleHints()->mousePressAndHoldInterval());
    m_longPress = m_scheduler.singleShot(delay, [this] {
        // An empty m_longPress is how mouseReleaseEvent() knows that the timer has fired, so that
        // the release ends a hold and does not count as a tap.
        m_longPress.reset();
        m_hold.startHold();
    });
}

// m_pressed filters out a release with no live press behind it, for example after changeEvent()
// cancelled the press because the button was disabled.
void TempoStepper::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    setDown(false);
    if (m_longPress) { // released before the long press was recognised: a tap
        m_longPress.reset();
        m_hold.tap();
        return;
    }
    m_hold.endHold();
}

// A key press counts as one tap. Auto-repeat events go to the base class, so keeping the key down
// does not produce a run of steps.
void TempoStepper::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        m_hold.tap();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TempoStepper::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        // No release will come: the press is over (its hold already ended with setStep).
        m_pressed = false;
        // Without this the pending timer could still fire and start a hold on the disabled button.
        m_longPress.reset();
        setDown(false);
    }
    QAbstractButton::changeEvent(event);
}

// Blends two looks by m_enabledMix: at 0 fill and icon are at 55% opacity, at 1 they are fully
// opaque, because the 0xff000000 mask fills the alpha byte.
void TempoStepper::paintEvent(QPaintEvent*)
{
    const ui::ColorScheme& c = ui::themeOf(this).colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_enabledMix;
    const quint32 fill = ui::lerpArgb(ui::withOpacity(c.surfaceContainerHighest, 0.55), c.surfaceContainerHigh | 0xff000000u, t);
    const quint32 icon = ui::lerpArgb(ui::withOpacity(c.onSurfaceVariant, 0.55), c.onSurface | 0xff000000u, t);
    const QRectF circle(0, 0, m_diameter, m_diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(fill));
    painter.drawEllipse(circle);
    if (isDown() && isEnabled()) {
        painter.setBrush(colorOf(ui::withOpacity(c.onSurface, 0.12)));
        painter.drawEllipse(circle);
    }
    ui::paintIcon(painter, circle, m_step < 0 ? ui::icons::kRemove : ui::icons::kAdd, 30, icon);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colorOf(c.primary), 2));
        // The 2-pixel pen is centred on its path, so the inset of 1 keeps the ring inside the
        // circle: at diameter 60 the path has radius 29 and the stroke covers 28 to 30.
        painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    }
}

// ---- NowTempo ----

NowTempo::NowTempo(NowTabInputs& inputs, const AudioDeviceHolder& device, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_device(device)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("nowTempo"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, compact ? 12 : 18, 0, 0);
    row->setSpacing(8);
    m_slower = new TempoStepper(inputs.player, inputs.scheduler, -2, this);
    m_readout = new ui::TempoReadout(this);
    m_readout->setObjectName(QStringLiteral("now-tempo-readout"));
    m_faster = new TempoStepper(inputs.player, inputs.scheduler, +2, this);
    row->addWidget(m_slower, 0, Qt::AlignVCenter);
    row->addWidget(m_readout, 1);
    row->addWidget(m_faster, 0, Qt::AlignVCenter);
    // The player fields that the tempo model is built from. Comparing them as one value keeps
    // other changes, such as the advancing position, from running refresh().
    struct Selection {
        double speed;
        protocol::Ptr<protocol::QueueItem> item;
        audio::PlaybackSupport support;
        bool operator==(const Selection&) const = default;
    };
    watchPlayerSelection<Selection>(
        this, inputs.player, [](const audio::PlayerState& s) { return Selection{s.speed(), s.item(), s.support()}; },
        [this](const Selection&) { refresh(); });
    // The lost-device flag is not part of the player state, so it needs its own trigger.
    connect(&device, &StateHolder::changed, this, &NowTempo::refresh);
}

void NowTempo::refresh()
{
    const audio::PlayerState& state = m_in.player.value();
    NowTempoModel next = nowTempoOf(state.speed(), state.item().get(), state.support(), m_device.value().lost);
    // m_modelKnown lets the first call through even if its model equals the default-constructed
    // one; otherwise labels, sizes and visibility would stay unset.
    if (m_modelKnown && next == m_model)
        return;
    m_modelKnown = true;
    m_model = std::move(next);
    if (!m_model.visible) {
        // The row leaves the screen: a running repeat stops and commits nothing.
        m_slower->leave();
        m_faster->leave();
        hide();
        return;
    }
    const double diameter = m_compact ? 52 : 60;
    m_slower->setLook(m_model.slowerLabel, m_model.slowerEnabled, diameter);
    m_faster->setLook(m_model.fasterLabel, m_model.fasterEnabled, diameter);
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = styled(theme.text.headlineMedium, 700);
    style.family = ui::kMonoFamily;
    style.tabularFigures = true;
    style.color = m_model.canChange ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    audio::PlayerController* player = &m_in.player;
    // Empty while the speed cannot be changed. The reset action and the double tap share this one
    // callback.
    const std::function<void()> reset = m_model.canChange ? std::function<void()>([player] { player->resetSpeed(); }) : nullptr;
    m_readout->setFields({.speed = state.speed(),
                          .text = m_model.readout,
                          .textStyle = style,
                          .label = AppLocalizations::tempoTempoLabel(),
                          .offLabel = m_model.offLabel,
                          .resetLabel = AppLocalizations::tempoResetSpeed(),
                          .onReset = reset,
                          .onDoubleTap = reset,
                          .semanticsLabel = m_model.semanticsLabel,
                          .semanticsHint = m_model.semanticsHint,
                          .doubleTapTooltip = AppLocalizations::tempoDoubleTapReset()});
    show();
}

// ---- NowTransport ----

NowTransport::NowTransport(NowTabInputs& inputs, const AudioDeviceHolder& device, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_device(device)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("nowTransport"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 12 : 18);
    m_prev = new StageRoundButton({AppLocalizations::transportPrevious(), ui::icons::kSkipPrevious}, this);
    m_prev->setObjectName(QStringLiteral("now-prev"));
    m_play = new StageRoundButton({AppLocalizations::transportPlay(), ui::icons::kPlayArrow}, this);
    m_play->setObjectName(QStringLiteral("now-play"));
    m_next = new StageRoundButton({AppLocalizations::transportNext(), ui::icons::kSkipNext}, this);
    m_next->setObjectName(QStringLiteral("now-next"));
    row->addWidget(m_prev, 0, Qt::AlignVCenter);
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    row->addWidget(m_next, 0, Qt::AlignVCenter);
    watchPlayerSelection<Look>(
        this, inputs.player,
        [](const audio::PlayerState& s) {
            // Playing is reported only together with control: a player that plays while
            // canControlTransport() is false gives a Look with playing false.
            const bool control = s.canControlTransport();
            const bool isBreak = s.item() && s.item()->kind() == protocol::QueueItemKind::spacer;
            return Look{control && s.playing(), control, isBreak, s.fillerActive()};
        },
        [this](const Look& look) {
            // Kept so that a device change can rerun refresh() without a new player selection.
            m_look = look;
            refresh();
        });
    connect(&device, &StateHolder::changed, this, &NowTransport::refresh);
}

void NowTransport::refresh()
{
    const NowTransportModel model =
        nowTransportOf(m_look.playing, m_look.canControl, m_look.isBreak, m_look.filler, m_device.value().lost);
    audio::PlayerController* player = &m_in.player;
    // Adds the haptic to an action, or gives an empty callback when the model does not act, which
    // then holds for all three buttons. The returned lambda owns its action; model is read by
    // reference during this call only.
    auto act = [&](std::function<void()> action) -> std::function<void()> {
        if (!model.acts)
            return nullptr;
        return [action = std::move(action)] {
            haptic("medium impact");
            action();
        };
    };
    m_prev->setFields({AppLocalizations::transportPrevious(), ui::icons::kSkipPrevious, m_compact ? 52.0 : 60.0,
                       act([player] { player->prev(); }), false});
    // togglePlayPause() yields a task that a plain click callback cannot await, so it is started
    // detached. Label and glyph both follow model.playing and so switch together.
    m_play->setFields({model.playing ? AppLocalizations::transportPause() : AppLocalizations::transportPlay(),
                       model.playing ? ui::icons::kPause : ui::icons::kPlayArrow, m_compact ? 88.0 : 104.0,
                       act([player] { startDetached(player->togglePlayPause(), QStringLiteral("play/pause")); }), true});
    m_next->setFields({model.nextLabel, ui::icons::kSkipNext, 72, act([player] { player->next(); }), false});
}

// ---- NowUpNext ----

NowUpNext::NowUpNext(NowTabInputs& inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
{
    setObjectName(QStringLiteral("nowUpNext"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* swap = new QPushButton(AppLocalizations::nowSwap(), this);
    // The glyph is drawn in the theme's accent colour, so it is made again when the theme changes.
    ui::followTheme(swap, [swap] { swap->setIcon(ui::glyphIcon(ui::icons::kShuffle, 18, ui::themeOf(swap).accent.accentText)); });
    swap->setObjectName(QStringLiteral("now-swap-next"));
    swap->setAccessibleName(AppLocalizations::nowSwapNext());
    swap->setFlat(true);
    swap->setCursor(Qt::PointingHandCursor);
    m_swap = swap;
    m_swap->hide();
    m_swap->installEventFilter(new SingleTap(m_swap));
    // The id is read at click time, so the request names the item the card shows now, and a model
    // without an id sends nothing.
    connect(m_swap, &QAbstractButton::clicked, this, [this] {
        if (m_model.swapItemId)
            requestSwap(m_in, m_swaps, *m_model.swapItemId, this);
    });
    // The swap state sees the new room before the card is rebuilt; it gets a null pointer when
    // there is no room.
    connect(&inputs.room, &StateHolder::changed, this, [this] {
        m_swaps.follow(m_in.room.value().get());
        refresh();
    });
    // The signal reports later changes, so the room that is already there has to be read once
    // here.
    refresh();
}

// Previews one entry of the queue; without a room the default model stands in. As in NowTempo, the
// known flag makes sure the first result is applied even when it equals the default.
void NowUpNext::refresh()
{
    const protocol::Ptr<protocol::Room>& room = m_in.room.value();
    NowUpNextModel next = room ? nowUpNextOf(audio::upNextPreview(*room, 1)) : NowUpNextModel{};
    if (m_known && next == m_model)
        return;
    m_known = true;
    m_model = std::move(next);
    setVisible(m_model.visible);
    m_swap->setVisible(m_model.swapItemId.has_value());
    setAccessibleName(AppLocalizations::nowUpNext() + QStringLiteral(", ") + m_model.text);
    // Called directly because the button must be placed even when the card keeps its size. The
    // null event makes it skip the base class.
    resizeEvent(nullptr);
    update();
}

// 90 in total: 14 of empty space above the panel, which paintEvent() leaves unpainted, and 76 for
// the panel.
QSize NowUpNext::sizeHint() const
{
    return {320, 14 + 12 + 64};
}

void NowUpNext::resizeEvent(QResizeEvent* event)
{
    if (event)
        QWidget::resizeEvent(event);
    // Centres the 40-high button in the panel, which starts at 14: at height 90 its top is 14 +
    // (90 - 14 - 40) / 2 = 32, which leaves 18 above and below.
    const QSize hint = m_swap->sizeHint();
    m_swap->setGeometry(width() - 8 - hint.width(), 14 + (height() - 14 - 40) / 2, hint.width(), 40);
}

void NowUpNext::paintEvent(QPaintEvent*)
{
    if (!m_model.visible)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel(0, 14, width(), height() - 14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(theme.colors.surfaceContainer));
    painter.drawRoundedRect(panel, 8, 8);
    // The text starts at 16 and ends 8 before the button, or 16 before the panel's edge. At width
    // 320 with a button 90 wide, x is 222, right is 214 and the text gets 198; without the button
    // it gets 288.
    const double right = m_swap->isVisible() ? m_swap->x() - 8 : panel.right() - 16;
    const double textWidth = std::max(0.0, right - 16);
    const QFont caption = styled(theme.text.labelSmall, 700, 1.4).font(ui::textScaleOf(this));
    const QFont main = styled(theme.text.titleMedium, 600).font(ui::textScaleOf(this));
    const QFontMetricsF captionMetrics(caption), mainMetrics(main);
    // Caption and title are centred as one block with 2 between them. Drawing at a point takes the
    // baseline, hence the ascents added below.
    const double total = captionMetrics.height() + 2 + mainMetrics.height();
    const double top = panel.top() + (panel.height() - total) / 2;
    painter.setFont(caption);
    painter.setPen(colorOf(theme.colors.onSurfaceVariant));
    painter.drawText(QPointF(16, top + captionMetrics.ascent()), AppLocalizations::nowUpNext());
    painter.setFont(main);
    painter.setPen(colorOf(theme.colors.onSurface));
    painter.drawText(QPointF(16, top + captionMetrics.height() + 2 + mainMetrics.ascent()),
                     ui::elidedLine(mainMetrics, m_model.text, textWidth));
}

namespace {

// Centred wrapping text (the idle panel's lines).
QLabel* centredLabel(const QString& text, const ui::TextStyle& style, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Keeps Qt from detecting rich text in the string and reading parts of it as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(style.font(ui::textScaleOf(parent)));
    // HexArgb keeps the alpha channel, which the default name format drops.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colorOf(style.color).name(QColor::HexArgb)));
    return label;
}

} // namespace

// ---- NowIdle ----

NowIdle::NowIdle(NowTabInputs& inputs, const AudioDeviceHolder& device, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nowIdle"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new ui::GlyphView(ui::icons::kQueueMusic, 56, theme.colors.onSurfaceVariant, this), 0, Qt::AlignHCenter);
    ui::TextStyle title = styled(theme.text.headlineSmall, 700);
    title.color = theme.colors.onSurface;
    column->addWidget(centredLabel(AppLocalizations::nowNothingPlaying(), title, this));
    ui::TextStyle hint = theme.text.bodyLarge;
    hint.color = theme.colors.onSurfaceVariant;
    column->addWidget(centredLabel(AppLocalizations::nowIdleHint(), hint, this));
    column->addWidget(new StageStatusLine({device, inputs.isMaster, inputs.player, inputs.roomPlayback, inputs.youtube,
                                           inputs.connection},
                                          true, this),
                      0, Qt::AlignHCenter);
    m_openMusic = new QPushButton(ui::glyphIcon(ui::icons::kLibraryMusic, 18, theme.colors.onSecondaryContainer),
                                  AppLocalizations::openMusic(), this);
    m_openMusic->setObjectName(QStringLiteral("now-open-music"));
    m_openMusic->setProperty("tonal", true);
    m_openMusic->setCursor(Qt::PointingHandCursor);
    m_openMusic->setMinimumHeight(40);
    // The radius of 20 is half the minimum height of 40, which gives fully rounded ends at that
    // height.
    m_openMusic->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px; padding: 0 24px; }")
                                   .arg(colorOf(theme.colors.secondaryContainer).name(QColor::HexArgb),
                                        colorOf(theme.colors.onSecondaryContainer).name(QColor::HexArgb)));
    // The click handler keeps the notifier's address and not the inputs reference, so the notifier
    // has to outlive the button.
    RoomDestinationNotifier* destination = &inputs.destination;
    connect(m_openMusic, &QPushButton::clicked, this, [destination, this] { destination->set(RoomDestination::music); });
    column->addWidget(m_openMusic, 0, Qt::AlignHCenter);
}

} // namespace fc::screens
