/*
 * Builds the controls of the plan screens: a slider with a stepper, a switch row, dividers and
 * statistics, a break mode choice, the break music buttons and the editor's header. The
 * interactive ones follow one pattern: a user's action is passed to the owner's callback, and the
 * owner answers with a setter that brings the control to the new value. PlanSlider and
 * PlanToggleRow copy a callback before calling it, because that setter may replace the stored one
 * during the call. The header has no layout of its own; one routine both measures it for a width
 * and places its parts.
 */
#include "ui/plan/plan_controls.h"

#include "l10n/app_localizations.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/settings/settling_slider.h"
#include "ui/components/settings/stop_slider.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {

constexpr int kIconSize = 18;
constexpr int kIconGap = 8;
// Given to the stepper at construction and again in each apply(), so the value column does not
// change width with its text.
constexpr int kStepperValueWidth = 80;

// HexArgb keeps the alpha: 0x80FF0000 becomes "#80ff0000". The default name format would drop it
// and turn translucent colours opaque.
QString css(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

QLabel* styledLabel(const QString& text, const TextStyle& style, quint32 color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Labels and titles may hold text a user typed, which must not be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    return label;
}

QLabel* iconLabel(char16_t glyph, int size, quint32 color, QWidget* parent)
{
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    label->setFont(font);
    // A fixed square keeps the text beside it in place when setConfig changes the glyph.
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(color)));
    // Its glyph changes with the row's config: a decoration whatever it shows, never read as text.
    markDecorative(label);
    return label;
}


// Works on a copy of the theme's style. Tabular figures give all digits one width, so a value does
// not jitter while it changes.
TextStyle monoValueStyle(const AppTheme& theme)
{
    TextStyle style = theme.text.titleSmall;
    style.weight = 700;
    style.family = kMonoFamily;
    style.tabularFigures = true;
    return style;
}

} // namespace

// ---- Slider with a stepper ----

double planSliderPosition(const PlanSliderConfig& config) { return std::clamp(config.value, config.min, std::max(config.min, config.max)); }

// The upper bound is never below the lower one, as std::clamp requires: a range of 5 to 3
// collapses to 5. Within 0 to 10, a pending 9.5 stepped by 1 gives 10.
double planSliderStep(const PlanSliderConfig& config, double pending, double delta)
{
    return std::clamp(pending + delta, config.min, std::max(config.min, config.max));
}

PlanSlider::PlanSlider(Scheduler& scheduler, PlanSliderConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    const AppTheme& theme = themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // The space is only a placeholder, since apply() hides the label when the config has no icon.
    m_icon = iconLabel(m_config.icon.value_or(u' '), kIconSize, theme.colors.onSurfaceVariant, this);
    row->addWidget(m_icon);
    row->addSpacing(kIconGap);
    m_label = styledLabel(m_config.label, theme.text.bodyMedium, theme.colors.onSurface, this);
    // Ignoring the text's own width lets a long label give way to the stepper instead of widening
    // the row.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    m_valueText = styledLabel(m_config.valueText, monoValueStyle(theme), theme.colors.onSurface, this);
    m_valueText->setAlignment(Qt::AlignCenter);
    // Only the look is set here; apply() supplies the handlers, names and range.
    AppStepperConfig stepperConfig;
    stepperConfig.valueWidth = kStepperValueWidth;
    stepperConfig.tone = AppStepperTone::filled;
    m_stepper = new AppStepper(scheduler, m_valueText, stepperConfig, this);
    row->addWidget(m_stepper);
    column->addLayout(row);

    m_track = new StopSlider(scheduler, m_config.min, m_config.max, m_config.divisions, this);
    column->addWidget(m_track);
    // The bubble is placed after the callback, so it follows the thumb even when the owner does
    // not answer with a new config. When it does, apply() has already refreshed the bubble's text
    // and size.
    m_track->onChanged = [this](double value) {
        if (const auto callback = m_config.onChanged) // the owner may replace the description inside it
            callback(value);
        placeIndicator();
    };
    m_track->onReleased = [this](double value) {
        if (const auto callback = m_config.onChangeEnd) // the owner may replace the description inside it
            callback(value);
    };
    // The bubble is created further down, which is fine because this runs only when the user
    // presses the thumb. It is placed before it is shown, so it does not flash at its old spot,
    // and raised because it overlaps its sibling widgets.
    connect(slider(), &QSlider::sliderPressed, this, [this] {
        placeIndicator();
        m_indicator->show();
        m_indicator->raise();
    });
    connect(slider(), &QSlider::sliderReleased, this, [this] { m_indicator->hide(); });

    // The value indicator over the thumb while it is dragged.
    m_indicator = styledLabel(m_config.valueText, theme.text.labelMedium, theme.colors.onPrimary, this);
    m_indicator->setObjectName(QStringLiteral("sliderValueIndicator"));
    // Replaces the whole style sheet that styledLabel set, which is why the text colour is given
    // again.
    m_indicator->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 2px 8px;")
                                   .arg(css(theme.colors.onPrimary), css(theme.colors.primary)));
    m_indicator->hide();
    // Must stay last: it writes to every child made above, the bubble included.
    apply();
}

// May run inside one of this control's own callbacks, which is why those call a copy of the stored
// function.
void PlanSlider::setConfig(PlanSliderConfig config)
{
    m_config = std::move(config);
    apply();
}

SettlingSlider* PlanSlider::slider() const { return m_track->slider(); }

double PlanSlider::sliderValue() const { return m_track->value(); }

void PlanSlider::apply()
{
    // A new config ends any run of steps: the next step starts from the owner's value. The value
    // is kept unclamped here, while the thumb is shown at the clamped position.
    m_pending = m_config.value;
    m_stepped = false;
    const AppTheme& theme = themeOf(this);
    m_icon->setVisible(m_config.icon.has_value());
    if (m_config.icon)
        m_icon->setText(QString(QChar(*m_config.icon)));
    m_label->setText(m_config.label);
    m_valueText->setText(m_config.valueText);
    m_indicator->setText(m_config.valueText);
    // The bubble is in no layout, so nothing else would fit it to its new text.
    m_indicator->adjustSize();
    slider()->setAccessibleName(m_config.label);
    // The range goes first, so that the value is set against the new limits and not the old ones.
    m_track->setRange(m_config.min, m_config.max, m_config.divisions);
    m_track->setValue(planSliderPosition(m_config), m_config.valueText);
    // A range with nothing to choose, empty or inverted, disables the slider.
    slider()->setEnabled(m_config.max - m_config.min > 0);

    AppStepperConfig config;
    // At a limit the handler for that direction stays empty. A value beyond the range can still be
    // brought back: with a maximum of 10, a value of 12 and a step of 1, only the decrement is
    // offered, and its first step gives 11 clamped to 10.
    if (m_config.value > m_config.min)
        config.onDecrement = [this] { stepBy(-m_config.step); };
    if (m_config.value < m_config.max)
        config.onIncrement = [this] { stepBy(m_config.step); };
    config.decrementTooltip = L::planStepLess();
    config.incrementTooltip = L::planStepMore();
    config.onCommit = [this] { commit(); };
    config.semanticLabel = m_config.label;
    config.semanticValue = m_config.valueText;
    config.valueWidth = kStepperValueWidth;
    // The range reports the clamped position, the same number the slider is given.
    config.range = AppStepperRange{.value = planSliderPosition(m_config), .minimum = m_config.min, .maximum = m_config.max,
                                   .step = m_config.step};
    config.tone = AppStepperTone::filled;
    m_stepper->setConfig(std::move(config));
    (void)theme;
    // Both the bubble's width and the thumb's position may have changed.
    placeIndicator();
}

// Steps add up in m_pending, so repeats count even if the owner has not answered yet. From 10 with
// a step of 5, two steps report 15 and then 20. If the owner sets 15 after the first, apply()
// restarts from 15 and the second step gives 20 as well.
void PlanSlider::stepBy(double delta)
{
    m_pending = planSliderStep(m_config, m_pending, delta);
    // Set before the callback, because a setConfig made inside it clears the flag again; setting
    // it afterwards would mark the owner's new value as stepped.
    m_stepped = true;
    if (const auto callback = m_config.onChanged) // the owner may replace the description inside it
        callback(m_pending);
}

void PlanSlider::commit()
{
    // Reports the last stepped value while the owner has not answered it, and otherwise the
    // config's value, which by then is the one the owner accepted.
    if (const auto callback = m_config.onChangeEnd) // the owner may replace the description inside it
        callback(m_stepped ? m_pending : m_config.value);
}

void PlanSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout does not move the bubble, so it has to be placed again over the thumb's new
    // position.
    placeIndicator();
}

void PlanSlider::placeIndicator() { placeValueBubble(*m_indicator, *slider(), *this); }

// ---- Switch row ----

PlanSwitch::PlanSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    installComponentAccessibility(); // its toggle is a click, as the mouse's
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void PlanSwitch::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is 2 wide and centred on the path, so an inset of 1 on each side keeps it from
    // being clipped at the widget's edge.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool on = isChecked();
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    const double dim = isEnabled() ? 1.0 : 0.38;
    if (on) {
        p.fillPath(path, QColor::fromRgba(withOpacity(theme.colors.primary, dim)));
    } else {
        p.fillPath(path, QColor::fromRgba(withOpacity(theme.colors.surfaceContainerHighest, dim)));
        p.setPen(QPen(QColor::fromRgba(withOpacity(theme.colors.outline, dim)), 2));
        p.drawPath(path);
    }
    const double radius = on ? 12 : 8;
    // The thumb's centre lies half the track's height from its end, at the centre of the rounded
    // cap. In a widget 32 high the track is 30 high and the centre is 15 from its end, whether the
    // thumb's radius is 12 or 8.
    const QPointF centre(on ? track.right() - track.height() / 2 : track.left() + track.height() / 2, track.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(withOpacity(on ? theme.colors.onPrimary : theme.colors.outline, dim)));
    p.drawEllipse(centre, radius, radius);
    // The ring is not dimmed and follows the widget's rectangle, just outside the track.
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    }
}

PlanToggleRow::PlanToggleRow(PlanToggleRowConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    const AppTheme& theme = themeOf(parent);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    m_icon = iconLabel(m_config.icon, kIconSize, theme.colors.onSurfaceVariant, this);
    row->addWidget(m_icon);
    row->addSpacing(kIconGap);
    TextStyle labelStyle = theme.text.bodyLarge;
    labelStyle.weight = 500;
    m_label = styledLabel(m_config.label, labelStyle, theme.colors.onSurface, this);
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A label longer than a narrow row goes on a second line rather than under the switch.
    m_label->setWordWrap(true);
    // Clicks on the text are delivered to the row itself, whose mouseReleaseEvent makes the whole
    // line a target for the switch.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_label, 1);
    row->addSpacing(kIconGap);
    m_switch = new PlanSwitch(this);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // The switch reports the flipped value and shows the owner's value until it is given a new one.
    connect(m_switch, &QAbstractButton::clicked, this, [this] {
        if (const auto callback = m_config.onChanged) // the owner may replace the description inside it
            callback(!m_config.value);
    });
    setCursor(Qt::PointingHandCursor);
    // The config is passed by value, so handing the member to its own setter copies it before it
    // is moved back.
    setConfig(m_config);
}

void PlanToggleRow::setConfig(PlanToggleRowConfig config)
{
    m_config = std::move(config);
    m_icon->setText(QString(QChar(m_config.icon)));
    m_label->setText(m_config.label);
    // setChecked does not emit clicked, so bringing the switch to the owner's value does not call
    // onChanged again.
    m_switch->setChecked(m_config.value);
    m_switch->setAccessibleName(m_config.label);
}

void PlanToggleRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release goes to the row the press began on, even when the pointer has left it, so the
    // position test lets the user cancel by dragging away. A click taken by the switch arrives
    // through its clicked signal instead.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_config.onChanged) {
        const auto callback = m_config.onChanged; // the owner may replace the description inside it
        callback(!m_config.value);
    }
}

void PlanToggleRow::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void PlanToggleRow::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void PlanToggleRow::paintEvent(QPaintEvent*)
{
    // The row paints only this hover tint; otherwise what lies behind it shows through unchanged.
    if (!m_hover)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, QColor::fromRgba(withOpacity(themeOf(this).colors.onSurface, 0.08)));
}

// ---- Divider, icon button, statistic ----

PlanSectionDivider::PlanSectionDivider(QWidget* parent)
    : PlanSectionDivider(Qt::Horizontal, parent)
{
}

PlanSectionDivider::PlanSectionDivider(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
{
    // One side is fixed at 1 and the other expands, so the line fills the length its layout gives
    // it.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void PlanSectionDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(withOpacity(themeOf(this).colors.outlineVariant, 0.38)));
}

PlanStat::PlanStat(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = themeOf(parent);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 8 spaces stacked statistics apart, so a column of them needs no spacing
    // of its own.
    row->setContentsMargins(0, 0, 0, 8);
    m_label = styledLabel(label, theme.text.bodySmall, theme.colors.onSurfaceVariant, this);
    // A long label is clipped before it can push the value out of the row.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
    m_value = styledLabel(value, monoValueStyle(theme), theme.colors.onSurface, this);
    row->addWidget(m_value);
}

void PlanStat::setValues(const QString& label, const QString& value)
{
    m_label->setText(label);
    m_value->setText(value);
}

// ---- Break mode ----

PlanBreakModeSelector::PlanBreakModeSelector(protocol::SpacerMode mode, std::function<void(protocol::SpacerMode)> onChanged,
                                             QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_onChanged(std::move(onChanged))
{
    setAccessibleName(L::planBreakModeLabel());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The segments' values are the modes' positions, which segment() relies on.
    m_choice = new AppSegmentedChoice({{L::planBreakSilent(), int(protocol::SpacerMode::silent), planIcons::kVolumeOff},
                                       {L::planBreakFiller(), int(protocol::SpacerMode::filler), planIcons::kLibraryMusic},
                                       {L::planBreakClap(), int(protocol::SpacerMode::clap), planIcons::kRaisedHand}},
                                      int(mode), this);
    m_choice->setAccessibleName(L::planBreakModeLabel());
    // The choice is only reported. m_mode keeps the old mode until the owner calls setMode.
    connect(m_choice, &AppSegmentedChoice::chosen, this, [this](const QVariant& value) {
        if (m_onChanged)
            m_onChanged(protocol::SpacerMode(value.toInt()));
    });
    row->addWidget(m_choice);
}

void PlanBreakModeSelector::setMode(protocol::SpacerMode mode)
{
    m_mode = mode;
    m_choice->setSelected(int(mode));
}

// Finds the segment by its value, so the constructor has to store each mode as the same int that
// is looked up here.
QAbstractButton* PlanBreakModeSelector::segment(protocol::SpacerMode mode) const { return m_choice->segment(m_choice->indexOf(int(mode))); }

// ---- Break music ----

FillerPicker libraryFillerPicker(LibrarySourcePickerInputs inputs)
{
    // The function keeps its own copy of the inputs and can be called repeatedly. It is not a
    // coroutine itself: showFillerPicker takes its arguments by value, so a running picker does
    // not depend on this function object staying alive.
    return [inputs](QWidget* context, FillerPick current) { return showFillerPicker(context, inputs, std::move(current)); };
}

PlanFillerActions::PlanFillerActions(FillerPick filler, std::function<void(FillerPick)> onChanged, FillerPicker picker,
                                     QWidget* parent)
    : QWidget(parent)
    , m_onChanged(std::move(onChanged))
    , m_picker(std::move(picker))
{
    auto* layout = new WrapRowLayout(8, this);
    layout->setLineAlignment(Qt::AlignLeading);
    const AppTheme& theme = themeOf(parent);
    m_pick = new QPushButton(this);
    m_pick->setProperty("variant", QStringLiteral("outlined"));
    m_pick->setIcon(glyphIcon(planIcons::kLibraryMusic, kIconSize, theme.accent.accentText));
    m_pick->setIconSize(QSize(kIconSize, kIconSize));
    layout->addWidget(m_pick);
    m_clear = new QPushButton(L::planClearFiller(), this);
    m_clear->setProperty("variant", QStringLiteral("text"));
    m_clear->setIcon(glyphIcon(planIcons::kClear, kIconSize, theme.accent.accentText));
    m_clear->setIconSize(QSize(kIconSize, kIconSize));
    layout->addWidget(m_clear);
    // The click handler cannot wait for the picker, so the coroutine is started detached and
    // reports through m_onChanged when it ends.
    connect(m_pick, &QPushButton::clicked, this, [this] { startDetached(pick(), QStringLiteral("break music picker")); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_onChanged)
            m_onChanged(FillerNone{});
    });
    // Gives the pick button its text, which has been empty until now, and decides whether the
    // clear button shows.
    setFiller(std::move(filler));
}

void PlanFillerActions::setFiller(FillerPick filler)
{
    m_filler = std::move(filler);
    const bool none = isFillerNone(m_filler);
    m_pick->setText(none ? L::planPickFiller() : L::planChangeFiller());
    m_pick->setAccessibleName(m_pick->text());
    // Silence has nothing to clear. Hiding the button and changing the other one's text both alter
    // the wrapping, hence the invalidated layout below.
    m_clear->setVisible(!none);
    if (layout())
        layout()->invalidate();
}

QCoro::Task<void> PlanFillerActions::pick()
{
    if (!m_picker)
        co_return;
    // The widget may be destroyed while the picker is open. The coroutine still resumes then, and
    // self is null, so no member may be touched before it is tested.
    QPointer<PlanFillerActions> self(this);
    // A copy, since setFiller may replace m_filler while the picker is open.
    const FillerPick current = m_filler;
    const std::optional<FillerPick> chosen = co_await m_picker(this, current);
    // An empty result means no change. It is not silence, which arrives as FillerNone.
    if (!self || !chosen)
        co_return;
    // m_filler is left alone; the buttons change once the owner calls setFiller.
    if (m_onChanged)
        m_onChanged(*chosen);
}

// ---- Editor header ----

namespace {
constexpr int kPadStart = 20, kPadTop = 16, kPadEnd = 16, kPadBottom = 10;
constexpr int kTitleGap = 12;
constexpr int kNoteGap = 8;
constexpr int kSummaryGap = 4;
} // namespace

PlanEditorHeader::PlanEditorHeader(PlanEditorHeaderConfig config, QWidget* parent)
    : QWidget(parent)
{
    const AppTheme& theme = themeOf(parent);
    m_titleBlock = new QWidget(this);
    auto* column = new QVBoxLayout(m_titleBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSummaryGap);
    TextStyle titleStyle = theme.text.headlineSmall;
    titleStyle.weight = 700;
    titleStyle.letterSpacing = 0;
    // The title is either the renaming widget or a plain label, and setTitle tells them apart by
    // m_rename.
    if (config.onRename) {
        m_rename = new InlineRenameTitle(config.title, titleStyle, config.onRename, m_titleBlock);
        column->addWidget(m_rename);
    } else {
        m_plainTitle = styledLabel(layoutLine(config.title), titleStyle, theme.colors.onSurface, m_titleBlock);
        column->addWidget(m_plainTitle);
    }
    TextStyle summaryStyle = theme.text.bodyMedium;
    // The summary holds figures that change while a plan is edited; equal digit widths keep the
    // rest of the line steady.
    summaryStyle.tabularFigures = true;
    m_summary = styledLabel(config.summary, summaryStyle, theme.colors.onSurfaceVariant, m_titleBlock);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);

    if (!config.actions.isEmpty()) {
        m_actions = new QWidget(this);
        m_actionsLayout = new WrapRowLayout(8, m_actions);
        m_actionsLayout->setLineAlignment(Qt::AlignTrailing);
        for (QWidget* action : config.actions) {
            // The config's action widgets become children of the header here, and are destroyed
            // with it.
            action->setParent(m_actions);
            m_actionsLayout->addWidget(action);
        }
    }
    if (config.note) {
        m_note = styledLabel(*config.note, theme.text.bodySmall, theme.colors.onSurfaceVariant, this);
        m_note->setWordWrap(true);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void PlanEditorHeader::setSummary(const QString& summary)
{
    m_summary->setText(summary);
    // Cleared before updateGeometry(), which makes the parent's layout ask for the height again
    // and must not be answered with the old one.
    m_heights.clear();
    updateGeometry();
}

void PlanEditorHeader::setTitle(const QString& title)
{
    if (m_rename)
        m_rename->setTitle(title);
    else
        m_plainTitle->setText(layoutLine(title));
    m_heights.clear();
}

int PlanEditorHeader::heightForWidth(int width) const
{
    // Kept per width until a part changes: the editor's layout asks again and again while it opens,
    // and each answer wraps the summary and the note anew.
    auto known = m_heights.constFind(width);
    // arrange() is not const because it can also move the parts. With apply false it only measures
    // and writes no member, so the cast changes nothing the caller could see.
    if (known == m_heights.cend())
        known = m_heights.insert(width, const_cast<PlanEditorHeader*>(this)->arrange(width, false));
    return *known;
}

bool PlanEditorHeader::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest: // a part asks for another size (a title being renamed, a new text scale)
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::Show:
        // Each of these can change how the texts wrap, which makes all the remembered heights
        // doubtful, not just the one for the current width.
        m_heights.clear();
        // Without a layout here, a child's changed size stops at this widget as a LayoutRequest.
        // It has to be passed on, or the parent's layout would keep the old height.
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

QSize PlanEditorHeader::sizeHint() const
{
    // The hint is at least 20 + 16 + 320 = 356 wide. Once the header is wider, its real width is
    // used, so the height matches the wrapping on screen.
    const int width = std::max(kPadStart + kPadEnd + 320, this->width());
    return {width, heightForWidth(width)};
}

void PlanEditorHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Does the placing a layout would do, with the same routine that answered heightForWidth().
    arrange(width(), true);
}

// Walks down the parts with y and returns the full height, padding included; apply decides whether
// they are moved as well. Sharing one routine keeps the promised height and the placement in step.
// Stacked without actions, a title block of 60 and a note of 20 give 16 + 60 + 8 + 20 + 10 = 114.
int PlanEditorHeader::arrange(int width, bool apply)
{
    // Stops at 0, so a header narrower than its padding does not ask for heights at a negative
    // width.
    const int inner = std::max(0, width - kPadStart - kPadEnd);
    auto place = [&](QWidget* w, int x, int y, int wide, int high) {
        // Positions are worked out left to right and mirrored here for right-to-left layouts: at
        // width 400, a part 100 wide at x 20 moves to x 280. Only x is flipped, so the outer
        // rectangle's height just has to be large.
        if (apply)
            w->setGeometry(QStyle::visualRect(layoutDirection(), QRect(0, 0, width, 1 << 20), QRect(x, y, wide, high)));
    };
    auto heightAt = [](QWidget* w, int wide) { return w->hasHeightForWidth() ? w->heightForWidth(wide) : w->sizeHint().height(); };
    int y = kPadTop;
    // The threshold is compared with the width inside the padding, not with the whole header.
    const bool beside = m_actions && inner >= kPlanHeaderWideWidth;
    // Recorded only when placing, so measuring some other width does not change what is remembered
    // about the arrangement on screen.
    if (apply)
        m_beside = beside;
    if (beside) {
        // The actions get the width they ask for, but at most half, and wrap beyond that. With 800
        // inside the padding and actions asking for 500, they get 400 and the title 800 - 12 - 400
        // = 388.
        const int actionsWidth = std::min(m_actions->sizeHint().width(), inner / 2);
        const int titleWidth = inner - kTitleGap - actionsWidth;
        const int titleHeight = heightAt(m_titleBlock, titleWidth);
        const int actionsHeight = m_actionsLayout->heightForWidth(actionsWidth);
        // The taller side sets the line's height and the other is centred in it: a title block of
        // 60 beside actions of 40 puts the actions 10 lower.
        const int line = std::max(titleHeight, actionsHeight);
        place(m_titleBlock, kPadStart, y + (line - titleHeight) / 2, titleWidth, titleHeight);
        place(m_actions, kPadStart + titleWidth + kTitleGap, y + (line - actionsHeight) / 2, actionsWidth, actionsHeight);
        y += line;
    } else {
        const int titleHeight = heightAt(m_titleBlock, inner);
        place(m_titleBlock, kPadStart, y, inner, titleHeight);
        y += titleHeight;
        if (m_actions) {
            y += kTitleGap;
            // Stacked, the actions may use the whole inner width before they wrap.
            const int actionsHeight = m_actionsLayout->heightForWidth(inner);
            place(m_actions, kPadStart, y, inner, actionsHeight);
            y += actionsHeight;
        }
    }
    if (m_note) {
        y += kNoteGap;
        // The note wraps, so its height depends on the width given and its plain size hint would
        // not do.
        const int noteHeight = m_note->heightForWidth(inner);
        place(m_note, kPadStart, y, inner, noteHeight);
        y += noteHeight;
    }
    return y + kPadBottom;
}

} // namespace fc::ui
