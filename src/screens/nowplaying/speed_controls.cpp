/*
 * Playback speed controls in three arrangements: a single inline row, a stacked block and a larger
 * hero row, with a slider, minus and plus buttons, a reset button and a readout that resets on a
 * double tap. Input leaves through callbacks to the player controller, and the resulting speed and
 * track come back through a player watch that hands them down to the child widgets. A slider drag
 * sets the speed as it moves and commits it on release. Values shown from the player must not be
 * reported back to it, so the slider tells its own updates apart from the user's.
 */
#include "screens/nowplaying/speed_controls.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "protocol/room.h"
#include "screens/nowplaying/now_playing_rules.h"
#include "screens/nowplaying/transport_buttons.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/theme_scope.h"
#include "ui/playback/tempo_readout.h"
#include "util/library/tempo.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

// ---- the slider -------------------------------------------------------------------------------------

// A drag reports each whole percent it passes and its final value once on release; a key or a
// click on the groove is a change of its own, set and committed at once.
class SpeedTrackSlider final : public QSlider {
public:
    explicit SpeedTrackSlider(QWidget* parent)
        : QSlider(Qt::Horizontal, parent)
    {
        // One step is 0.01 of speed counted from kMinSpeed, so with a minimum of 0.70 step 0 is
        // 0.70, step 30 is 1.00 and step 60 is 1.30. A page step moves by 0.05.
        setRange(0, 60);
        setSingleStep(1);
        setPageStep(5);
        setTracking(true);
        setAccessibleName(AppLocalizations::speedLabel());
        // Assistive technology reads the speed itself (1.00 within 0.70 … 1.30), not the step; set,
        // it moves the handle there as a click on the groove does.
        ui::setAccessibleSlider(this, {}, [this](double speed) {
            // A request that arrives while the user holds the handle is dropped. Otherwise 1.05
            // becomes (1.05 - 0.70) * 100, about 35; rounding matters because floating point can
            // leave the product just under the whole step. With the handle up, the resulting
            // valueChanged both sets and commits.
            if (!isSliderDown())
                setSliderPosition(int(std::lround((clampSpeed(speed) - kMinSpeed) * 100)));
        });
        connect(this, &QSlider::valueChanged, this, [this](int step) {
            // showSpeed() is moving the handle to match the player; reporting that would send the
            // player's own speed back to it.
            if (m_applying)
                return;
            const double speed = speedOfSliderStep(step);
            if (m_onChanged)
                m_onChanged(speed);
            // During a drag the commit waits for sliderReleased. Keys, groove clicks and assistive
            // technology move the value with the handle up and get no release, so they commit
            // here.
            if (!isSliderDown() && m_onChangeEnd)
                m_onChangeEnd(speed);
        });
        // With tracking on, value() already matches the handle at release, so this commits the
        // last step the drag reported.
        connect(this, &QSlider::sliderReleased, this, [this] {
            if (m_onChangeEnd)
                m_onChangeEnd(speedOfSliderStep(value()));
        });
    }

    void setActions(std::function<void(double)> onChanged, std::function<void(double)> onChangeEnd)
    {
        m_onChanged = std::move(onChanged);
        m_onChangeEnd = std::move(onChangeEnd);
    }

    // Shows the player's speed without reporting it back; a drag in progress keeps its handle.
    void showSpeed(double speed, bool enabled)
    {
        const SpeedControlsLook look = speedControlsLookOf(speed, enabled);
        setEnabled(enabled);
        const QString label = formatSpeedMultiplier(speed);
        setToolTip(label);
        setAccessibleDescription(label);
        // Moving the handle under the user's finger would fight the drag, so only the tooltip,
        // description and enabled state follow the player until it is let go.
        if (!isSliderDown()) {
            m_applying = true;
            setValue(look.sliderStep);
            m_applying = false;
        }
        // Built from value() rather than `speed`, so during a drag assistive technology gets the
        // step under the handle, not the speed the player last reported.
        ui::setAccessibleSlider(this, {.current = speedOfSliderStep(value()), .minimum = kMinSpeed, .maximum = kMaxSpeed, .step = 0.01,
                                       .text = formatSpeedMultiplier(speedOfSliderStep(value()))});
    }

private:
    std::function<void(double)> m_onChanged, m_onChangeEnd;
    // True only while showSpeed() calls setValue(). A flag rather than blocked signals, so
    // valueChanged still reaches other listeners of the slider.
    bool m_applying = false;
};

// ---- the readout ------------------------------------------------------------------------------------

SpeedReadoutText::SpeedReadoutText(QWidget* parent)
    : QWidget(parent)
{
    setToolTip(AppLocalizations::speedDoubleTapResetTo1());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SpeedReadoutText::setText(const QString& text, const ui::TextStyle& style)
{
    // Unchanged text and style skip the relayout and repaint, which matters because layoutInline()
    // calls this on each resize.
    if (text == m_text && style == m_style)
        return;
    m_text = text;
    m_style = style;
    // The size hint depends on both text and style, so the surrounding layout has to ask for it
    // again.
    updateGeometry();
    update();
}

// Takes the style and scale as arguments so layoutInline() can measure both candidate texts before
// either is put in the readout.
double readoutWidthOf(const QString& text, const ui::TextStyle& style, double textScale)
{
    return readoutTextWidth(QFontMetricsF(style.font(textScale)).horizontalAdvance(text));
}

double SpeedReadoutText::naturalWidth(const QString& text) const
{
    // Measured in the font it is painted in, so a larger desktop text size widens it rather than
    // cutting its ends off.
    return readoutWidthOf(text, m_style, ui::textScaleOf(this));
}

QSize SpeedReadoutText::sizeHint() const
{
    // The height is 1.2 times the scaled font size, rounded up: size 14 at scale 1 gives 16.8, so
    // 17. The fixed vertical size policy holds a layout to it.
    return {qCeil(naturalWidth(m_text)), qCeil(m_style.size * ui::textScaleOf(this) * 1.2)};
}

void SpeedReadoutText::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty() || width() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double natural = naturalWidth(m_text);
    // Text wider than the widget shrinks to fit and narrower text keeps its size: 120 wide in a
    // box of 90 gives 0.75, while 60 in 90 stays at 1.
    const double scale = natural > width() ? width() / natural : 1.0;
    painter.setFont(m_style.font(ui::textScaleOf(this)));
    painter.setPen(QColor::fromRgba(m_style.color));
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(scale, scale);
    // The origin now sits at the widget's centre, so the rectangle is centred on 0,0. Its height
    // is divided by the scale to cover the whole widget once scaled: 24 at 0.75 becomes 32,
    // painted as 24.
    painter.drawText(QRectF(-natural / 2, -height() / (2 * scale), natural, height() / scale), Qt::AlignCenter, m_text);
}

void SpeedReadoutText::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The callback is empty while the controls are disabled; the event is accepted either way and
    // does not go on to the parent.
    if (m_onDoubleTap)
        m_onDoubleTap();
    event->accept();
}

// ---- the slider control -----------------------------------------------------------------------------

SpeedActions speedActionsOf(audio::PlayerController& player)
{
    // The callbacks hold the player by reference, so it must outlive the widgets that keep them.
    return {.onChanged = [&player](double speed) { player.setSpeed(speed); },
            .onChangeEnd = [&player](double speed) { player.commitSpeed(speed); },
            .onNudge = [&player](double step) { player.nudgeSpeed(step); },
            .onReset = [&player] { player.resetSpeed(); },
            .onStepCommit = [&player] { player.commitSpeed(player.value().speed()); }};
}

namespace {

// Builds a complete configuration each time, since the enabled directions, the spoken values and
// the range all depend on the current speed.
ui::AppStepperConfig speedStepperConfig(const SpeedActions& actions, double speed, const protocol::Track* track, bool enabled,
                                   ui::AppStepperTone tone, std::optional<double> valueWidth)
{
    const SpeedControlsLook look = speedControlsLookOf(speed, enabled);
    ui::AppStepperConfig config;
    // A direction that is not enabled gets no callback at all. The nudge function is copied into
    // the lambda, so the configuration does not depend on `actions` staying alive.
    if (look.minusEnabled)
        config.onDecrement = [nudge = actions.onNudge] { nudge(-0.01); };
    if (look.plusEnabled)
        config.onIncrement = [nudge = actions.onNudge] { nudge(0.01); };
    config.decrementTooltip = AppLocalizations::speedSlower();
    config.incrementTooltip = AppLocalizations::speedFaster();
    config.onCommit = actions.onStepCommit;
    config.semanticLabel = AppLocalizations::speedLabel();
    config.semanticValue = speedReadout(track, speed);
    // The neighbouring values are clamped, so at 1.30 the increased value is read as 1.30, not
    // 1.31.
    config.increasedValue = speedReadout(track, clampSpeed(speed + 0.01));
    config.decreasedValue = speedReadout(track, clampSpeed(speed - 0.01));
    config.range = ui::AppStepperRange{.value = speed, .minimum = kMinSpeed, .maximum = kMaxSpeed, .step = 0.01};
    config.tone = tone;
    config.valueWidth = valueWidth;
    return config;
}

} // namespace

SpeedSlider::SpeedSlider(Scheduler& scheduler, SpeedActions actions, bool isInline, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_inline(isInline)
{
    // Just one of m_readout and m_tempo is created, depending on m_inline; code that touches
    // either must branch on that flag first.
    QWidget* middle = nullptr;
    if (m_inline) {
        m_readout = new SpeedReadoutText;
        m_readout->setObjectName(QStringLiteral("speedReadout"));
        middle = m_readout;
    } else {
        m_tempo = new ui::TempoReadout;
        middle = m_tempo;
    }
    // Starts disabled and without a track until setValues() brings the player's state. Inline, the
    // value width starts at 0 because layoutInline() works it out from the real width.
    m_stepper = new ui::AppStepper(scheduler, middle,
                                   speedStepperConfig(m_actions, m_speed, nullptr, false,
                                                 m_inline ? ui::AppStepperTone::ghost : ui::AppStepperTone::filled,
                                                 m_inline ? std::optional<double>(0) : std::nullopt),
                                   this);
    m_stepper->setButtonsTakeFocus(true);
    m_slider = new SpeedTrackSlider(this);
    m_slider->setActions(m_actions.onChanged, m_actions.onChangeEnd);
    m_reset = new SpeedResetButton(this);
    // The inline form has no layout; layoutInline() places its children by hand because the
    // readout's text and width depend on the space left.
    if (!m_inline) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* top = new QHBoxLayout;
        top->addWidget(m_stepper, 1);
        top->addWidget(m_reset);
        column->addLayout(top);
        column->addWidget(m_slider);
    }
    // Without a layout the inline form gets no minimum from its children. They are 48 high and
    // centred by (h - 48) / 2, which would turn negative in a lower box.
    setMinimumHeight(48);
    // Comes last because it updates the stepper, slider, reset button and readout, which must all
    // exist by then.
    apply();
}

QSlider* SpeedSlider::slider() const
{
    return m_slider;
}

ui::TextStyle SpeedSlider::readoutStyle() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.titleSmall;
    style.weight = 700;
    style.family = ui::kMonoFamily;
    style.tabularFigures = true;
    style.color = m_enabled ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    return style;
}

void SpeedSlider::setValues(double speed, protocol::Ptr<protocol::Track> track, bool enabled)
{
    m_speed = speed;
    // Kept so a later resize can work out the readout texts again without new values from the
    // player.
    m_track = std::move(track);
    m_enabled = enabled;
    apply();
}

void SpeedSlider::apply()
{
    const protocol::Track* track = m_track.get();
    const SpeedControlsLook look = speedControlsLookOf(m_speed, m_enabled);
    m_slider->showSpeed(m_speed, m_enabled);
    m_reset->setOnReset(look.resetEnabled ? m_actions.onReset : std::function<void()>());
    // The double tap depends only on the controls being enabled, whereas the reset button also
    // follows the look for the current speed.
    const auto reset = m_enabled ? m_actions.onReset : std::function<void()>();
    if (m_inline) {
        m_readout->setOnDoubleTap(reset);
        // The inline stepper's configuration needs the readout width, so layoutInline() sets it
        // along with the text.
        layoutInline();
        return;
    }
    m_stepper->setConfig(speedStepperConfig(m_actions, m_speed, track, m_enabled, ui::AppStepperTone::filled, std::nullopt));
    // With an effective tempo for the track the off label is the multiplier; without one it is the
    // reset text.
    const bool hasTempo = effectiveBpm(track, m_speed).has_value();
    m_tempo->setFields({.speed = m_speed,
                        .text = speedReadoutShort(track, m_speed),
                        .textStyle = readoutStyle(),
                        .label = AppLocalizations::tempoSpeedLabel(),
                        .offLabel = hasTempo ? formatSpeedMultiplier(m_speed) : AppLocalizations::tempoReset(),
                        .resetLabel = AppLocalizations::tempoResetSpeed(),
                        .onReset = reset,
                        .onDoubleTap = reset,
                        .semanticsLabel = std::nullopt,
                        .semanticsHint = std::nullopt,
                        .doubleTapTooltip = AppLocalizations::tempoDoubleTapReset()});
}

void SpeedSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_inline)
        layoutInline();
}

void SpeedSlider::layoutInline()
{
    // stepper (48 + 4 + readout + 4 + 48), 4, slider, reset (48): 156 besides the readout.
    const protocol::Track* track = m_track.get();
    // At 400 wide with a 60 wide readout, the stepper takes 164, the slider starts at 168 and gets
    // 400 - 168 - 48 = 184, and the reset button starts at 352.
    const double w = width();
    const ui::TextStyle style = readoutStyle();
    const QString full = speedReadout(track, m_speed);
    const QString shortText = speedReadoutShort(track, m_speed);
    // Both texts are measured in the style they will be painted in; the choice says which one to
    // show and how wide, and a width of 0 hides the readout.
    const InlineReadoutChoice choice = inlineReadoutChoice(w, readoutWidthOf(full, style, ui::textScaleOf(this)),
                                                           readoutWidthOf(shortText, style, ui::textScaleOf(this)));
    m_readout->setText(choice.full ? full : shortText, style);
    m_stepper->setConfig(speedStepperConfig(m_actions, m_speed, track, m_enabled, ui::AppStepperTone::ghost, choice.shownWidth));
    // Any fraction is cut off here; paintEvent() shrinks the text slightly if it no longer fits.
    const int shown = static_cast<int>(choice.shownWidth);
    m_readout->setFixedWidth(shown);
    m_readout->setVisible(shown > 0);
    const int h = height();
    // A hidden readout takes one of the two gaps with it, leaving 48 + 4 + 48 = 100.
    const int stepperWidth = 48 + 4 + (shown > 0 ? shown + 4 : 0) + 48;
    m_stepper->setGeometry(0, (h - 48) / 2, stepperWidth, 48);
    const int sliderX = stepperWidth + 4;
    // Held at 0 because a narrow row would otherwise give the slider a negative width.
    const int sliderWidth = std::max(0, static_cast<int>(w) - sliderX - 48);
    m_slider->setGeometry(sliderX, (h - 48) / 2, sliderWidth, 48);
    m_reset->setGeometry(static_cast<int>(w) - 48, (h - 48) / 2, 48, 48);
}

SpeedSliderWatcher::SpeedSliderWatcher(audio::PlayerController& player, Scheduler& scheduler, bool enabled, bool isInline,
                                       QWidget* parent)
    : QWidget(parent)
    , m_control(new SpeedSlider(scheduler, speedActionsOf(player), isInline, this))
{
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_control);
    using Selection = std::pair<double, protocol::Ptr<protocol::Track>>;
    m_rebuilds = watchPlayerSelection<Selection>(
        this, player,
        [](const audio::PlayerState& state) {
            // Only speed and track are selected; with no item the track is null, which the readout
            // functions receive as a null pointer.
            return Selection{state.speed(), state.item() ? state.item()->track() : nullptr};
        },
        [this, enabled](const Selection& selection) { m_control->setValues(selection.first, selection.second, enabled); });
}

// ---- the hero row -----------------------------------------------------------------------------------

HeroSpeedRow::HeroSpeedRow(audio::PlayerController& player, Scheduler& scheduler, bool enabled, QWidget* parent)
    : QWidget(parent)
    , m_player(player)
    , m_enabled(enabled)
{
    auto* middle = new QWidget;
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(2);
    m_readout = new SpeedReadoutText;
    m_readout->setObjectName(QStringLiteral("heroSpeedReadout"));
    // Without a callback a double tap does nothing; m_enabled does not change in the code here, so
    // this is decided once.
    if (enabled)
        m_readout->setOnDoubleTap([&player] { player.resetSpeed(); });
    auto* label = new QLabel(AppLocalizations::tempoSpeedLabel());
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle labelStyle = theme.text.labelSmall;
    labelStyle.weight = 700;
    labelStyle.letterSpacing = 1.4;
    label->setFont(labelStyle.font(ui::textScaleOf(parent)));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurfaceVariant).name()));
    label->setAlignment(Qt::AlignCenter);
    middleColumn->addWidget(m_readout);
    middleColumn->addWidget(label);

    // A disabled placeholder at speed 1.0; apply() replaces the configuration with the player's
    // values.
    m_stepper = new ui::AppStepper(scheduler, middle, speedStepperConfig(speedActionsOf(player), 1.0, nullptr, false, ui::AppStepperTone::ghost, std::nullopt), this);
    m_stepper->setButtonsTakeFocus(true);
    m_reset = new SpeedResetButton(this);
    m_slider = new SpeedTrackSlider(this);
    m_slider->setActions([&player](double speed) { player.setSpeed(speed); },
                         [&player](double speed) { player.commitSpeed(speed); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(m_stepper, 1);
    top->addWidget(m_reset);
    column->addLayout(top);
    column->addWidget(m_slider);

    using Selection = std::pair<double, protocol::Ptr<protocol::Track>>;
    // Set up after the children, since apply() uses the readout, stepper, reset button and slider.
    m_rebuilds = watchPlayerSelection<Selection>(
        this, player,
        [](const audio::PlayerState& state) {
            return Selection{state.speed(), state.item() ? state.item()->track() : nullptr};
        },
        [this](const Selection& selection) { apply(selection.first, selection.second); });
}

QSlider* HeroSpeedRow::slider() const
{
    return m_slider;
}

void HeroSpeedRow::apply(double speed, const protocol::Ptr<protocol::Track>& track)
{
    // The theme is read again on each call, so the readout takes its current colours whenever the
    // speed or track changes.
    const ui::AppTheme& theme = ui::themeOf(this);
    ui::TextStyle style = theme.text.headlineMedium;
    style.weight = 700;
    style.family = ui::kMonoFamily;
    style.tabularFigures = true;
    style.height = 1.0;
    style.color = m_enabled ? theme.colors.onSurface : theme.colors.onSurfaceVariant;
    m_readout->setText(speedReadout(track.get(), speed), style);
    m_stepper->setConfig(speedStepperConfig(speedActionsOf(m_player), speed, track.get(), m_enabled, ui::AppStepperTone::ghost, std::nullopt));
    const SpeedControlsLook look = speedControlsLookOf(speed, m_enabled);
    // Capturing `this` works because the button is a child of this row and is destroyed with it.
    // An empty function takes the action away.
    m_reset->setOnReset(look.resetEnabled ? std::function<void()>([this] { m_player.resetSpeed(); }) : std::function<void()>());
    m_slider->showSpeed(speed, m_enabled);
}

} // namespace fc::screens
