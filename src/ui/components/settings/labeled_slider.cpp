#include "ui/components/settings/labeled_slider.h"

#include "l10n/app_localizations.h"
#include "ui/components/settings/settling_slider.h"
#include "ui/components/theme_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fc::ui {

using L = l10n::AppLocalizations;

namespace {

constexpr int kLabeledSliderTicks = 1000;

QString sliderCss(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

} // namespace

LabeledSlider::LabeledSlider(Scheduler& scheduler, LabeledSliderConfig config, QWidget* parent)
    : QWidget(parent)
    , m_config(std::move(config))
{
    const AppTheme& theme = themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("labeledSliderLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(theme.text.bodyMedium.font());
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(sliderCss(theme.colors.onSurface)));
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);

    TextStyle mono = theme.text.titleSmall;
    mono.family = kMonoFamily;
    mono.weight = 700;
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
    m_reset->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 8px; min-height: 28px; min-width: 0px; color: %1; }")
                               .arg(sliderCss(theme.accent.accentText)));
    m_reset->setCursor(Qt::PointingHandCursor);
    connect(m_reset, &QPushButton::clicked, this, [this] {
        if (const auto onReset = m_config.onReset)
            onReset();
    });
    row->addWidget(m_reset);
    column->addLayout(row);

    m_slider = new SettlingSlider(scheduler, this);
    m_slider->setObjectName(QStringLiteral("labeledSliderTrack"));
    m_slider->setMinimumHeight(32);
    column->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, [this](int tick) {
        if (m_applying)
            return;
        const double value = valueAtTick(tick);
        m_readout->setText(text(value));
        m_indicator->setText(text(value));
        m_slider->setAccessibleDescription(text(value));
        placeIndicator();
        // A copy: a callback may hand this slider a new description while it runs.
        if (const auto onChanged = m_config.onChanged)
            onChanged(value);
    });
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        placeIndicator();
        m_indicator->show();
        m_indicator->raise();
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_indicator->hide(); });
    connect(m_slider, &SettlingSlider::settled, this, [this] {
        if (const auto onChangeEnd = m_config.onChangeEnd)
            onChangeEnd(sliderValue());
    });

    m_indicator = new QLabel(this);
    m_indicator->setObjectName(QStringLiteral("sliderValueIndicator"));
    m_indicator->setTextFormat(Qt::PlainText);
    m_indicator->setFont(theme.text.labelMedium.font());
    m_indicator->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 2px 8px;")
                                   .arg(sliderCss(theme.colors.onPrimary), sliderCss(theme.colors.primary)));
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->hide();
    apply();
}

void LabeledSlider::setConfig(LabeledSliderConfig config)
{
    m_config = std::move(config);
    apply();
}

QPushButton* LabeledSlider::resetButton() const { return m_config.onReset ? m_reset : nullptr; }

bool LabeledSlider::isDragging() const { return m_slider->isSliderDown(); }

int LabeledSlider::ticks() const { return m_config.divisions >= 1 ? m_config.divisions : kLabeledSliderTicks; }

double LabeledSlider::valueAtTick(int tick) const
{
    if (!(m_config.max > m_config.min))
        return m_config.min;
    return m_config.min + (m_config.max - m_config.min) * double(tick) / double(ticks());
}

double LabeledSlider::sliderValue() const { return valueAtTick(m_slider->sliderPosition()); }

QString LabeledSlider::text(double value) const { return m_config.format ? m_config.format(value) : QString::number(value); }

void LabeledSlider::apply()
{
    m_applying = true;
    const double shown = std::clamp(m_config.value, m_config.min, std::max(m_config.min, m_config.max));
    m_label->setText(m_config.label);
    m_readout->setText(text(shown));
    m_indicator->setText(text(shown));
    m_slider->setAccessibleName(m_config.label);
    m_slider->setAccessibleDescription(text(shown));
    m_reset->setVisible(bool(m_config.onReset));
    m_reset->setAccessibleName(L::sliderResetSemantics(m_config.label));
    m_slider->setRange(0, ticks());
    m_slider->setSingleStep(1);
    m_slider->setPageStep(std::max(1, ticks() / 10));
    const double span = m_config.max - m_config.min;
    m_slider->setEnabled(span > 0);
    if (!m_slider->isSliderDown()) {
        const double fraction = span > 0 ? (shown - m_config.min) / span : 0;
        m_slider->setValue(int(std::lround(fraction * ticks())));
    }
    placeIndicator();
    m_applying = false;
}

void LabeledSlider::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeIndicator();
}

void LabeledSlider::placeIndicator()
{
    QStyleOptionSlider option;
    option.initFrom(m_slider);
    option.orientation = Qt::Horizontal;
    option.minimum = m_slider->minimum();
    option.maximum = m_slider->maximum();
    option.sliderPosition = m_slider->sliderPosition();
    option.sliderValue = m_slider->value();
    const QRect handle = m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    const QPoint centre = m_slider->mapTo(this, handle.center());
    m_indicator->adjustSize();
    const int x = std::clamp(centre.x() - m_indicator->width() / 2, 0, std::max(0, width() - m_indicator->width()));
    m_indicator->move(x, std::max(0, m_slider->y() - m_indicator->height()));
}

} // namespace fc::ui
