/*
 * Draws the choice chips of the settings sheets and builds their headings, notes and dividers. A
 * chip group makes one chip per option and reports a click through its callback with the option's
 * value; the caller then shows the selection and the allowed options through setState. Chips and
 * options share their index, which is how a value finds its chip.
 */
#include "screens/queue/settings/queue_sheet_controls.h"

#include "ui/components/access/component_accessibility.h"
#include "ui/components/icons.h"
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

// Gives "#AARRGGBB", a form Qt style sheets accept, so the alpha survives.
QString controlCss(quint32 argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

} // namespace

// ---- ChoiceChip ----

ChoiceChip::ChoiceChip(const QString& label, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    // Announced as a radio button, since a chip stands for one choice among several.
    ui::setAccessibleRole(this, QAccessible::RadioButton);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFont(ui::themeOf(parent).text.labelLarge.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The width hint depends on the checked state and the size policy is fixed, so the layout must
    // be told to ask again on each toggle.
    connect(this, &QAbstractButton::toggled, this, [this] { updateGeometry(); });
}

QSize ChoiceChip::sizeHint() const
{
    // 32 px high inside a 40 px row, 16 px of padding each side, and room for the check mark while
    // selected.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // A 50 px label gives a width of 82 unselected and 104 selected.
    return {textWidth + 32 + (isChecked() ? 22 : 0), 40};
}

void ChoiceChip::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Of the 40 px height this leaves 31; the 1 px outline, centred on the edge, brings it to 32.
    // The half pixels keep that outline sharp.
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
    // The hover or press tint lies over the fill but under the mark and the label, so it doesn't
    // dim them.
    if (isEnabled() && (underMouse() || isDown()))
        p.fillPath(path, QColor::fromRgba(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : 0.08)));
    const quint32 ink = on ? theme.colors.onSecondaryContainer : theme.colors.onSurfaceVariant;
    double left = chip.left() + 16;
    if (on) {
        ui::paintIcon(p, QRectF(chip.left() + 12, chip.center().y() - 9, 18, 18), ui::icons::kCheck, 18, ui::withOpacity(ink, dim));
        // The mark starts 12 px in and is 18 wide; with a 4 px gap the label begins at 34.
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
        // Bound to clicked, not toggled: setChecked emits only toggled, so setState never calls
        // onChosen back. The value is captured by copy, so the handler doesn't depend on the loop
        // variable.
        connect(chip, &QAbstractButton::clicked, this, [onChosen, value = option.value] {
            if (onChosen)
                onChosen(value);
        });
    }
}

// A selected value that matches no option leaves every chip unchecked. An empty enabled function
// enables them all.
void ChoiceChipGroup::setState(const QVariant& selected, const std::function<bool(const QVariant&)>& enabled)
{
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(m_options[i].value == selected);
        m_chips[i]->setEnabled(!enabled || enabled(m_options[i].value));
    }
}

// Null when no option has this value; with duplicates, the first one's chip.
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
    // Plain text keeps Qt from reading markup in the string, so a "<" shows as typed.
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
    // No shape or colour is set on the frame here, only the property, which a style sheet selector
    // can match.
    line->setProperty("role", QStringLiteral("divider"));
    // Centred in the fixed height, so the space above and below the line is equal.
    column->addWidget(line, 0, Qt::AlignVCenter);
    return holder;
}

} // namespace fc::screens
