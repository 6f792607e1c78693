/*
 * Asks in a sheet what kind of plan to make and returns the choice, or nothing if the sheet closes
 * without one. showNewPlanSheet builds a column of kind options, with chips for the round presets
 * under the first. A click on either closes the route with an int, which the waiting coroutine
 * turns into a NewPlanChoice. The options paint themselves and work out their height from the
 * wrapped description, so measuring and painting have to use the same fonts and widths. The body
 * passes its height on to the scroll area around it whenever its width changes.
 */
#include "screens/plans/list/new_plan_sheet.h"

#include "l10n/plan_list_texts.h"
#include "ui/components/app_pill.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/overlays/app_sheet.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextLayout>
#include <QVBoxLayout>

namespace fc::screens {

using l10n::PlanListTexts;

namespace {

constexpr int kTile = 40;
constexpr int kOptionPadH = 16;
constexpr int kOptionPadV = 12;
constexpr int kTileGap = 16;
constexpr int kChevron = 24;

// The sheet answers an int: a kind, or a preset's index after kPresetBase.
constexpr int kAnswerRound = 0;
constexpr int kAnswerHeat = 1;
constexpr int kAnswerSocial = 2;
// Kind answers have to stay below this number, or they would be read as presets. The third preset,
// at index 2, answers 102.
constexpr int kPresetBase = 100;

// Height of the text when wrapped to the width, rounded up so that the last line is not cut: two
// lines of 16.4 give 33.
int wrappedHeight(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next line is created, because it decides where this
        // line ends and the next one begins.
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return int(std::ceil(height));
}

// The sheet's body: as tall as its wrapped chips make it at the width it gets (the frame sizes the
// sheet from this hint).
class NewPlanSheetBody final : public QWidget {
public:
    explicit NewPlanSheetBody(QWidget* parent)
        : QWidget(parent)
    {
    }
    QSize sizeHint() const override
    {
        // A child widget that was never laid out reports Qt's default width of 100, which would
        // wrap the chips far too often. Until a real width is known, the sheet's largest width
        // less 48 stands in for it.
        const int width = this->width() > 100 ? this->width() : ui::kSheetMaxWidth - 48;
        return {width, layout() ? layout()->heightForWidth(width) : 0};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The hint depends on the width alone. Going on after a change of height would only ask
        // for another layout with the same result.
        if (event->oldSize().width() == event->size().width())
            return;
        updateGeometry();
        // The scroll area around the body passes no layout request on, so the sheet would keep the
        // height of the width it had before (rows cut off, or empty space under the last option).
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
                area->updateGeometry();
                break;
            }
    }
};

} // namespace

// Joins the dance names with a middle dot, as in "A · B"; a preset without dances gives an empty
// text.
QString presetChipTooltip(const RoundPreset& preset)
{
    QStringList names;
    for (const auto& dance : preset.dances)
        names.append(dance.name);
    return names.join(QStringLiteral(" \u00b7 "));
}

// The chip belongs to the parent and keeps onTap, so whatever the callback refers to has to live
// as long as the chip does.
QWidget* makePresetChip(const RoundPreset& preset, std::function<void()> onTap, QWidget* parent)
{
    auto* chip = new ui::AppEditableChip({.label = preset.name,
                                          .onTap = std::move(onTap),
                                          .icon = ui::icons::kAutoAwesome,
                                          .iconSize = 16,
                                          .selected = false,
                                          .tooltip = presetChipTooltip(preset),
                                          .maxLabelWidth = std::nullopt},
                                         parent);
    chip->setObjectName(QStringLiteral("presetChip"));
    // Whole names: a row of chips scrolls or wraps instead of cutting them.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setAccessibleName(preset.name);
    return chip;
}

// ---- a kind option ----

NewPlanKindOption::NewPlanKindOption(char16_t icon, const QString& title, const QString& description, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_description(description)
{
    // The title is kept as the button's own text, which paintEvent reads back through text().
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(description);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Without this flag a layout would not ask for heightForWidth and would give the row the
    // height of its size hint, whatever the width.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Gives the left edge, the top and the width of the text; the height stays 0 for the caller to
// work out. The text starts at 16 + 40 + 16 = 72, so a row 360 wide leaves 360 - 72 - 24 - 16 - 8
// = 240. On very narrow rows the width stops at 40.
QRectF NewPlanKindOption::textRect(double width) const
{
    const double left = kOptionPadH + kTile + kTileGap;
    return {left, double(kOptionPadV), std::max(40.0, width - left - kChevron - kOptionPadH - 8), 0};
}

int NewPlanKindOption::descriptionHeight(double width) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    return wrappedHeight(m_description, theme.text.bodySmall.font(ui::textScaleOf(this)), textRect(width).width());
}

// The title counts as one line because paintEvent elides it, while the description may wrap. With
// a title of 24 and a description of 32 the text takes 58 and the row 82; a text lower than the 40
// of the tile gives a row of 64.
int NewPlanKindOption::heightForWidth(int width) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const int title = QFontMetrics(theme.text.titleMedium.font(ui::textScaleOf(this))).height();
    return std::max(kTile, title + 2 + descriptionHeight(width)) + 2 * kOptionPadV;
}

QSize NewPlanKindOption::sizeHint() const
{
    const int width = std::max(this->width(), 360);
    return {width, heightForWidth(width)};
}

void NewPlanKindOption::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NewPlanKindOption::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NewPlanKindOption::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter choose on the press. Repeats from a held key are not clicked here, so
    // holding it chooses once; other keys, Space among them, go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void NewPlanKindOption::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const double scale = ui::textScaleOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted first, so that the tile and texts lie on top. Hover and focus share a faint tint, a
    // press doubles it, and focus adds an outline.
    if (m_hovered || isDown() || hasFocus()) {
        QPainterPath back;
        back.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
        QColor tint = QColor::fromRgba(theme.colors.onSurface);
        tint.setAlphaF(isDown() ? 0.12 : 0.06);
        painter.fillPath(back, tint);
        if (hasFocus()) {
            painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.5));
            painter.drawPath(back);
        }
    }
    const QRectF tile(kOptionPadH, (height() - kTile) / 2.0, kTile, kTile);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 10, 10);
    painter.fillPath(tilePath, QColor::fromRgba(theme.colors.secondaryContainer));
    ui::paintIcon(painter, tile, m_icon, 22, theme.colors.onSecondaryContainer);

    const QFont titleFont = theme.text.titleMedium.font(scale);
    const QFont descriptionFont = theme.text.bodySmall.font(scale);
    const int titleHeight = QFontMetrics(titleFont).height();
    const int descriptionHeight = this->descriptionHeight(width());
    QRectF area = textRect(width());
    // Centres the title and the description as one block. With the 82 high row from above, 82 - 24
    // - 2 - 32 leaves 24, so the text starts at 12. The 2 between them has to match the one in
    // heightForWidth.
    area.moveTop((height() - titleHeight - 2 - descriptionHeight) / 2.0);
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(theme.colors.onSurface));
    painter.drawText(QRectF(area.left(), area.top(), area.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     ui::elidedLine(QFontMetrics(titleFont), text(), int(area.width())));
    painter.setFont(descriptionFont);
    painter.setPen(QColor::fromRgba(theme.colors.onSurfaceVariant));
    painter.drawText(QRectF(area.left(), area.top() + titleHeight + 2, area.width(), descriptionHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_description);
    const QRectF chevron(width() - kOptionPadH - kChevron, (height() - kChevron) / 2.0, kChevron, kChevron);
    ui::paintIcon(painter, chevron, ui::icons::kChevronRight, 22, theme.colors.onSurfaceVariant);
}

// ---- the sheet ----

QCoro::Task<std::optional<NewPlanChoice>> showNewPlanSheet(QWidget* view)
{
    // Runs when the sheet is opened and adds the options from top to bottom. The option helper
    // holds references to locals and is only used in here; the click handlers outlive this call
    // and so take the answer by value.
    std::function<QWidget*(ui::SheetRoute&)> build = [](ui::SheetRoute& route) -> QWidget* {
        const ui::AppTheme& theme = ui::themeOf(&route);
        auto* body = new NewPlanSheetBody(&route);
        body->setObjectName(QStringLiteral("newPlanSheet"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 8);
        column->setSpacing(4);
        const auto option = [&](char16_t icon, const QString& title, const QString& description, int answer) {
            auto* row = new NewPlanKindOption(icon, title, description, body);
            // With the route as context, the connection ends when the route is destroyed, so the
            // handler cannot reach a route that is gone.
            QObject::connect(row, &QAbstractButton::clicked, &route, [&route, answer] { route.close(QVariant(answer)); });
            column->addWidget(row);
        };
        option(ui::icons::kFormatListNumbered, PlanListTexts::kindRound(), PlanListTexts::roundDescription(), kAnswerRound);

        // The presets, indented to the round option's text.
        auto* presets = new QWidget(body);
        presets->setObjectName(QStringLiteral("newPlanPresets"));
        auto* presetColumn = new QVBoxLayout(presets);
        // The left margin is the same sum as in textRect, 72, and has to change along with it.
        presetColumn->setContentsMargins(kOptionPadH + kTile + kTileGap, 0, kOptionPadH, 8);
        presetColumn->setSpacing(6);
        presetColumn->addWidget(new ui::TextBlock(PlanListTexts::presetLead(), theme.text.labelSmall, theme.colors.onSurfaceVariant,
                                                  Qt::AlignLeading, presets));
        auto* chips = new QWidget(presets);
        auto* wrap = new ui::WrapRowLayout(8, chips);
        wrap->setLineAlignment(Qt::AlignLeading);
        const auto& all = roundPresets();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Only the position is sent. It is looked up in roundPresets() again after the sheet
            // has closed, so the order there has to stay the same meanwhile.
            const int answer = kPresetBase + int(i);
            wrap->addWidget(makePresetChip(all[i], [&route, answer] { route.close(QVariant(answer)); }, chips));
        }
        presetColumn->addWidget(chips);
        column->addWidget(presets);

        option(ui::icons::kLayers, PlanListTexts::kindHeat(), PlanListTexts::heatDescription(), kAnswerHeat);
        option(ui::icons::kNightlife, PlanListTexts::kindSocial(), PlanListTexts::socialDescription(), kAnswerSocial);
        column->addStretch(1);
        auto* frame = new ui::AppSheetFrame(PlanListTexts::sheetTitle(), std::nullopt, ui::icons::kAdd, body, {}, &route);
        frame->setObjectName(QStringLiteral("newPlanSheetFrame"));
        return frame;
    };
    // The coroutine waits here until the sheet closes. It does not use the view afterwards, so the
    // view need not outlive the wait.
    const std::optional<int> answer = co_await ui::showAppSheet<int>(view, std::move(build));
    if (!answer)
        co_return std::nullopt;
    NewPlanChoice choice;
    switch (*answer) {
    case kAnswerRound:
        choice.kind = NewPlanChoice::Kind::round;
        break;
    case kAnswerHeat:
        choice.kind = NewPlanChoice::Kind::heat;
        break;
    case kAnswerSocial:
        choice.kind = NewPlanChoice::Kind::social;
        break;
    default: {
        const std::size_t index = std::size_t(*answer - kPresetBase);
        // An answer below the base would wrap round to a huge index, hence the test on the answer
        // itself. With 5 presets, 104 gives the last one, while 105 and 50 give no choice.
        if (*answer < kPresetBase || index >= roundPresets().size())
            co_return std::nullopt;
        choice.kind = NewPlanChoice::Kind::presetRound;
        choice.preset = roundPresets()[index];
    }
    }
    co_return choice;
}

} // namespace fc::screens
