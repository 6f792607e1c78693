/*
 * Shows a song's playing tempo in BPM and turns stepper presses into new speeds. A step works out
 * the speed one BPM away and reports it to the owner without changing the row. The owner hands the
 * speed back through setSpeed(), and apply() then rebuilds the text, the allowed steps and the
 * accessibility values from the tempo and speed held here. Nothing else writes the stepper's full
 * configuration, so a new setting that depends on tempo or speed belongs in apply().
 */
#include "screens/queue/settings/queue_target_tempo_row.h"

#include "l10n/app_localizations.h"
#include "screens/queue/settings/queue_settings_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "util/library/bidi.h"
#include "util/library/tempo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {
constexpr double kTempoValueMinWidth = 88;
constexpr double kTempoBoxRadius = 12;

QString tempoBpmText(int bpm) { return AppLocalizations::bpmValue(QString::number(bpm)); }
} // namespace

QueueTargetTempoRow::QueueTargetTempoRow(Scheduler& scheduler, double tempo, double speed, std::function<void(double)> onChanged,
                                         std::function<void()> onCommit, QWidget* parent)
    : QWidget(parent)
    , m_tempo(tempo)
    , m_speed(speed)
    , m_onChanged(std::move(onChanged))
    , m_onCommit(std::move(onCommit))
{
    setObjectName(QStringLiteral("queueTargetTempoRow"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(8);
    auto* icon = new QLabel(QString(QChar(ui::icons::kMusicNote)), this);
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(18);
    icon->setFont(iconFont);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.accent.accentText).name(QColor::HexArgb)));
    row->addWidget(icon);
    auto* label = new QLabel(AppLocalizations::queueTargetTempo(), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.text.bodyMedium.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurface).name(QColor::HexArgb)));
    // Ignored lets the label shrink below its text width, so a long translation does not widen the
    // row; the stretch gives it the space left over.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);

    // Made without a parent and handed to the stepper; the row keeps the pointer so that apply()
    // can change the text.
    m_value = new QLabel;
    m_value->setObjectName(QStringLiteral("targetTempoValue"));
    m_value->setTextFormat(Qt::PlainText);
    m_value->setAlignment(Qt::AlignCenter);
    ui::TextStyle mono = theme.text.titleSmall;
    mono.family = ui::kMonoFamily;
    mono.weight = 700;
    mono.tabularFigures = true;
    m_value->setFont(mono.font());
    m_value->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(theme.colors.onSurface).name(QColor::HexArgb)));
    // Only a starting configuration, as the apply() call at the end of the constructor replaces
    // it.
    ui::AppStepperConfig initial;
    initial.minValueWidth = kTempoValueMinWidth;
    m_stepper = new ui::AppStepper(scheduler, m_value, std::move(initial), this);
    row->addWidget(m_stepper);
    apply();
}

// An unchanged tempo returns early, so the stepper is not set up again for nothing.
void QueueTargetTempoRow::setTempo(double tempo)
{
    if (tempo == m_tempo)
        return;
    m_tempo = tempo;
    apply();
}

// The next step starts from the speed given here. If the owner did not call this after a step,
// another step in the same direction would report the same speed again.
void QueueTargetTempoRow::setSpeed(double speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    apply();
}

// Only calculates: the row's speed stays as it is, so apply() can also use this to preview a step.
double QueueTargetTempoRow::stepped(double step) const { return targetTempoStep(step, m_tempo, m_speed); }

// Works from m_tempo and m_speed alone, so both must be up to date before it runs. With a tempo of
// 120, a speed of 1.1 shows 132.
void QueueTargetTempoRow::apply()
{
    const int bpm = targetTempoBpm(m_tempo, m_speed);
    m_value->setText(bidiIsolateValue(bpm));
    ui::AppStepperConfig config;
    // The step reads the row's speed when it runs, so a hold moves on from each step's result.
    if (targetTempoCanSlow(m_speed))
        config.onDecrement = [this] {
            // The callback may be empty, so it is tested before each call.
            if (m_onChanged)
                m_onChanged(stepped(-1));
        };
    // At the upper bound onIncrement stays empty, which disables that button; the lower bound does
    // the same for onDecrement.
    if (targetTempoCanSpeedUp(m_speed))
        config.onIncrement = [this] {
            if (m_onChanged)
                m_onChanged(stepped(+1));
        };
    config.decrementTooltip = AppLocalizations::queueTempoSlower();
    config.incrementTooltip = AppLocalizations::queueTempoFaster();
    // Set even when a bound has removed a step handler, so a hold that runs into the bound can
    // still commit.
    config.onCommit = [this] {
        if (m_onCommit)
            m_onCommit();
    };
    config.semanticLabel = AppLocalizations::queueTargetTempo();
    config.semanticValue = tempoBpmText(bpm);
    // Goes through the stepped speed instead of adding 1 to bpm, so the value announced follows
    // the same speed limits as a real step.
    config.increasedValue = tempoBpmText(targetTempoBpm(m_tempo, stepped(+1)));
    config.decreasedValue = tempoBpmText(targetTempoBpm(m_tempo, stepped(-1)));
    // The tempo the song's speed range allows, a beat per minute a step.
    config.range = ui::AppStepperRange{.value = double(bpm),
                                       .minimum = double(targetTempoBpm(m_tempo, kMinSpeed)),
                                       .maximum = double(targetTempoBpm(m_tempo, kMaxSpeed)),
                                       .step = 1};
    config.size = ui::AppStepperSize::regular;
    config.tone = ui::AppStepperTone::filled;
    config.minValueWidth = kTempoValueMinWidth;
    m_stepper->setConfig(std::move(config));
}

// The theme is read at each paint, so the tint follows the theme in force then. The box covers the
// whole widget and lies under the label and stepper, which are child widgets.
void QueueTargetTempoRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ui::withOpacity(theme.colors.primary, 0.10)));
    p.drawRoundedRect(QRectF(rect()), kTempoBoxRadius, kTempoBoxRadius);
}

} // namespace fc::screens
