#include "screens/queue/settings/queue_sheet_controls.h"

#include "ui/components/settings/settling_slider.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/theme/color_tokens.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fc::screens {

namespace {

QString controlCss(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

constexpr int kContinuousStops = 1000;

} // namespace

// ---- StopSlider ----

StopSlider::StopSlider(Scheduler& scheduler, double min, double max, int divisions, QWidget* parent)
    : QWidget(parent)
    , m_min(min)
    , m_max(std::max(min, max))
    , m_stops(divisions >= 1 ? divisions : kContinuousStops)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_slider = new ui::SettlingSlider(scheduler, this);
    m_slider->setRange(0, m_stops);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(std::max(1, m_stops / 10));
    m_slider->setMinimumHeight(40);
    m_slider->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_slider);
    setFocusProxy(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, [this](int position) {
        if (!m_applying && onChanged)
            onChanged(valueAt(position));
    });
    connect(m_slider, &ui::SettlingSlider::settled, this, [this](int position) {
        if (onReleased)
            onReleased(valueAt(position));
    });
}

double StopSlider::valueAt(int position) const { return m_min + (m_max - m_min) * double(position) / double(m_stops); }

int StopSlider::positionOf(double value) const
{
    if (m_max <= m_min)
        return 0;
    const double clamped = std::clamp(value, m_min, m_max);
    return int(std::lround((clamped - m_min) / (m_max - m_min) * m_stops));
}

void StopSlider::setValue(double value, const QString& readout)
{
    m_applying = true;
    if (!m_slider->isSliderDown())
        m_slider->setValue(positionOf(value));
    m_applying = false;
    m_slider->setAccessibleDescription(readout);
    m_slider->setToolTip(readout);
}

double StopSlider::value() const { return valueAt(m_slider->value()); }

// ---- SheetSliderField ----

SheetSliderField::SheetSliderField(Scheduler& scheduler, const QString& label, double max, int divisions,
                                   std::function<QString(double)> format, std::function<void(double)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_max(max)
    , m_format(std::move(format))
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setFont(theme.text.titleSmall.font());
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(controlCss(theme.colors.onSurface)));
    row->addWidget(m_label, 1);
    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("sliderReadout"));
    m_readout->setTextFormat(Qt::PlainText);
    ui::TextStyle mono = theme.text.titleSmall;
    mono.family = ui::kMonoFamily;
    mono.weight = 700;
    mono.tabularFigures = true;
    m_readout->setFont(mono.font());
    m_readout->setStyleSheet(QStringLiteral("color: %1;").arg(controlCss(theme.colors.onSurface)));
    row->addWidget(m_readout);
    column->addLayout(row);
    m_slider = new StopSlider(scheduler, 0, max, divisions, this);
    m_slider->slider()->setAccessibleName(label);
    m_slider->onChanged = std::move(onChanged);
    column->addWidget(m_slider);
}

void SheetSliderField::setLabel(const QString& label)
{
    m_label->setText(label);
    m_slider->slider()->setAccessibleName(label);
}

void SheetSliderField::setValue(double value)
{
    const double shown = std::clamp(value, 0.0, m_max);
    const QString text = m_format(shown);
    m_readout->setText(text);
    m_slider->setValue(shown, text);
}

QString SheetSliderField::readout() const { return m_readout->text(); }

// ---- ChoiceChip ----

ChoiceChip::ChoiceChip(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(ui::themeOf(parent).text.labelLarge.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, [this] { updateGeometry(); });
}

QSize ChoiceChip::sizeHint() const
{
    // 32 px high inside a 40 px row, 16 px of padding each side, and room for the check mark while
    // selected.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {textWidth + 32 + (isChecked() ? 22 : 0), 40};
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = QRectF(rect()).adjusted(0.5, 4.5, -0.5, -4.5);
    const double radius = 8;
    const double dim = isEnabled() ? 1.0 : 0.38;
    QPainterPath path;
    path.addRoundedRect(chip, radius, radius);
    const bool on = isChecked();
    if (on) {
        p.fillPath(path, QColor::fromRgba(ui::withOpacity(theme.colors.secondaryContainer, isEnabled() ? 1.0 : 0.6)));
    } else {
        p.setPen(QPen(QColor::fromRgba(ui::withOpacity(theme.colors.outline, dim)), 1));
        p.drawPath(path);
    }
    if (isEnabled() && (underMouse() || isDown()))
        p.fillPath(path, QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
    const quint32 ink = on ? theme.colors.onSecondaryContainer : theme.colors.onSurfaceVariant;
    double left = chip.left() + 16;
    if (on) {
        ui::paintIcon(p, QRectF(chip.left() + 12, chip.center().y() - 9, 18, 18), ui::icons::kCheck, 18, ui::withOpacity(ink, dim));
        left = chip.left() + 34;
    }
    p.setPen(QColor::fromRgba(ui::withOpacity(ink, dim)));
    p.setFont(font());
    p.drawText(QRectF(left, chip.top(), chip.right() - left, chip.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
        p.setPen(QPen(QColor::fromRgba(theme.colors.primary), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(chip.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }
}

// ---- ChoiceChipGroup ----

ChoiceChipGroup::ChoiceChipGroup(QList<Option> options, std::function<void(const QVariant&)> onChosen, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto* layout = new ui::WrapRowLayout(8, this);
    layout->setLineAlignment(Qt::AlignLeading);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const Option& option : m_options) {
        auto* chip = new ChoiceChip(option.label, this);
        layout->addWidget(chip);
        m_chips << chip;
        connect(chip, &QAbstractButton::clicked, this, [onChosen, value = option.value] {
            if (onChosen)
                onChosen(value);
        });
    }
}

void ChoiceChipGroup::setState(const QVariant& selected, const std::function<bool(const QVariant&)>& enabled)
{
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(m_options[i].value == selected);
        m_chips[i]->setEnabled(!enabled || enabled(m_options[i].value));
    }
}

ChoiceChip* ChoiceChipGroup::chip(const QVariant& value) const
{
    for (int i = 0; i < m_chips.size(); ++i)
        if (m_options[i].value == value)
            return m_chips[i];
    return nullptr;
}

// ---- texts and dividers ----

QLabel* sheetHeading(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    ui::TextStyle style = theme.text.titleSmall;
    style.weight = 700;
    label->setFont(style.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(controlCss(theme.colors.onSurface)));
    return label;
}

QLabel* sheetNote(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme.text.bodySmall.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(controlCss(theme.colors.onSurfaceVariant)));
    return label;
}

QWidget* sheetDivider(int height, QWidget* parent)
{
    auto* holder = new QWidget(parent);
    holder->setFixedHeight(height);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QFrame(holder);
    line->setProperty("role", QStringLiteral("divider"));
    column->addWidget(line, 0, Qt::AlignVCenter);
    return holder;
}

} // namespace fc::screens
