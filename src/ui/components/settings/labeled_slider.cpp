/*
 * Builds a heading row (label, value readout, reset button) above a slider with stops, plus a
 * floating value bubble. The configuration flows one way: setConfig stores it and apply pushes it
 * into the child widgets. User movement comes back through the track's callbacks, which refresh
 * the texts and the bubble first and then call the owner's handlers. The look chosen at
 * construction decides spacing, fonts and whether the bubble appears on a press.
 */
#include "ui/components/settings/labeled_slider.h"

#include "l10n/app_localizations.h"
#include "ui/components/settings/settling_slider.h"
#include "ui/components/settings/stop_slider.h"
#include "ui/components/theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {

// HexArgb writes #AARRGGBB, which Qt style sheets accept, so a translucent colour keeps its alpha.
QString sliderCss(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

} // namespace

LabeledSlider::LabeledSlider(Scheduler& scheduler, LabeledSliderConfig config, QWidget* parent, LabeledSliderLook look)
    : QWidget(parent)
    , m_config(std::move(config))
{
    const AppTheme& theme = themeOf(parent);
    const bool sheet = look == LabeledSliderLook::sheet;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sheet ? 2 : 0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(sheet ? 12 : 8);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labeledSliderLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(sheet ? theme.text.titleSmall.font() : theme.text.bodyMedium.font());
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(sliderCss(theme.colors.onSurface)));
    // The sheet look wraps a long label onto more lines. The other look ignores the label's width
    // hint, so a long label gives way to the readout and the button instead of widening the row.
    if (sheet)
        m_label->setWordWrap(true);
    else
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);

    TextStyle mono = theme.text.titleSmall;
    mono.family = kMonoFamily;
    mono.weight = 700;
    // Figures of equal width keep the readout from shifting sideways as its digits change during a
    // drag.
    mono.tabularFigures = true;
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("labeledSliderReadout"));
    m_readout->setTextFormat(Qt::PlainText);
    m_readout->setFont(mono.font());
    m_readout->setStyleSheet(QStringLiteral("color: %1;").arg(sliderCss(theme.colors.onSurface)));
    row->addWidget(m_readout);

    m_reset = new QPushButton(L::sliderReset(), this);
    m_reset->setObjectName(QStringLiteral("labeledSliderReset"));
    m_reset->setProperty("variant", QStringLiteral("text"));
    // Compact: a short text button that keeps the heading row low.
    followTheme(m_reset, [this] {
        m_reset->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 8px; min-height: 28px; min-width: 0px; color: %1; }")
                                   .arg(sliderCss(themeOf(this).accent.accentText)));
    });
    m_reset->setCursor(Qt::PointingHandCursor);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        // The handler is looked up at click time, so one supplied later through setConfig is used.
        // The local copy stays valid even if the handler replaces m_config while it runs.
        if (const auto onReset = m_config.onReset)
            onReset();
    });
    row->addWidget(m_reset);
    column->addLayout(row);

    m_track = new StopSlider(scheduler, m_config.min, m_config.max, m_config.divisions, this);
    m_track->slider()->setObjectName(QStringLiteral("labeledSliderTrack"));
    if (!sheet)
        m_track->slider()->setMinimumHeight(32);
    column->addWidget(m_track);
    // Keeps the readout, the bubble and the accessible description in step with the moving handle,
    // without waiting for the owner to send a new configuration.
    m_track->onChanged = [this](double value) {
        m_readout->setText(text(value));
        m_indicator->setText(text(value));
        slider()->setAccessibleDescription(text(value));
        placeIndicator();
        // A copy: a callback may hand this slider a new description while it runs.
        if (const auto onChanged = m_config.onChanged)
            onChanged(value);
    };
    m_track->onReleased = [this](double) {
        // Reports the track's current position rather than the value the callback was given.
        if (const auto onChangeEnd = m_config.onChangeEnd)
            onChangeEnd(sliderValue());
    };
    if (!sheet) {
        connect(slider(), &QSlider::sliderPressed, this, [this] {
            // Placed before it is shown, so the bubble does not flash at an earlier position;
            // raise puts it above its sibling widgets.
            placeIndicator();
            m_indicator->show();
            m_indicator->raise();
        });
        connect(slider(), &QSlider::sliderReleased, this, [this] { m_indicator->hide(); });
    }

    // The callbacks above use this label but run only later; it has to exist before apply(), which
    // writes its text.
    m_indicator = new QLabel(this);
    m_indicator->setObjectName(QStringLiteral("sliderValueIndicator"));
    m_indicator->setTextFormat(Qt::PlainText);
    m_indicator->setFont(theme.text.labelMedium.font());
    followTheme(m_indicator, [this] {
        const AppTheme& now = themeOf(this);
        m_indicator->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 2px 8px;")
                                       .arg(sliderCss(now.colors.onPrimary), sliderCss(now.colors.primary)));
    });
    // The bubble lies over other widgets and must not take the mouse events meant for them.
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->hide();
    apply();
}

void LabeledSlider::setConfig(LabeledSliderConfig config)
{
    m_config = std::move(config);
    apply();
}

// Null when the configuration has no reset handler, which is also when apply() hides the button.
QPushButton* LabeledSlider::resetButton() const { return m_config.onReset ? m_reset : nullptr; }

SettlingSlider* LabeledSlider::slider() const { return m_track->slider(); }

bool LabeledSlider::isDragging() const { return slider()->isSliderDown(); }

double LabeledSlider::sliderValue() const { return m_track->position(); }

QString LabeledSlider::text(double value) const { return m_config.format ? m_config.format(value) : QString::number(value); }

void LabeledSlider::apply()
{
    // std::clamp needs its lower bound to be no greater than its upper one, so an inverted range
    // collapses to min. With 0 to 10, a value of 12 shows as 10; with min 0 and max -1, any value
    // shows as 0.
    const double shown = std::clamp(m_config.value, m_config.min, std::max(m_config.min, m_config.max));
    m_label->setText(m_config.label);
    m_readout->setText(text(shown));
    m_indicator->setText(text(shown));
    slider()->setAccessibleName(m_config.label);
    m_reset->setVisible(bool(m_config.onReset));
    m_reset->setAccessibleName(L::sliderResetSemantics(m_config.label));
    m_track->setRange(m_config.min, m_config.max, m_config.divisions);
    // An empty range, such as 5 to 5, leaves nothing to choose, so the slider is disabled.
    slider()->setEnabled(m_config.max - m_config.min > 0);
    // Set after the range, so that the value is placed on the new scale and not on the previous
    // one.
    m_track->setValue(shown, text(shown));
    placeIndicator();
}

void LabeledSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width moves the handle, so the bubble has to be placed again.
    placeIndicator();
}

void LabeledSlider::placeIndicator() { placeValueBubble(*m_indicator, *slider(), *this); }

} // namespace fc::ui
