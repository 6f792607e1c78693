/*
 * Builds the two choice sheets and the row button they share. Each show function passes a builder
 * to showAppSheet, and the builder pairs every row with the value it stands for. rowsBody lays the
 * rows out and makes a click close the route with that value, which the awaited call then returns
 * as an optional. The type put into the QVariant has to match the template argument of
 * showAppSheet: int for the menu, bool for the stop sheet. In a row, hintRect serves both
 * measuring and painting, so the two agree on where the hint wraps.
 */
#include "screens/dances/dance_sheets.h"

#include "l10n/app_localizations.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/theme/color_tokens.h"

#include <QBoxLayout>
#include <QPainter>

namespace fc::screens {

namespace {

using Text = l10n::AppLocalizations;

constexpr int kRowPaddingH = 12;
constexpr int kRowPaddingV = 12;
constexpr int kIconBox = 24;
constexpr int kIconGap = 16;

// fromRgba keeps the alpha byte, which the translucent state tints need; the plain QColor
// constructor would drop it.
QColor sheetColor(quint32 argb) { return QColor::fromRgba(argb); }

// Works on a copy of the theme's style, so the heavier weight stays local to the titles.
QFont titleFont(const QWidget* widget)
{
    ui::TextStyle style = ui::themeOf(widget).text.bodyLarge;
    style.weight = 600;
    return style.font();
}

QFont hintFont(const QWidget* widget) { return ui::themeOf(widget).text.bodySmall.font(); }

// A body of rows that close the sheet with their value.
QWidget* rowsBody(ui::SheetRoute& route, const std::vector<std::pair<SheetChoiceRow*, QVariant>>& rows)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(2);
    for (const auto& [row, value] : rows) {
        // The rows arrive without a parent. From here the body owns them and deletes them with
        // itself.
        row->setParent(body);
        column->addWidget(row);
        // The value is copied because `rows` is gone by the time of a click. The route is held by
        // reference, so it has to outlive the body.
        QObject::connect(row, &QAbstractButton::clicked, body, [&route, value = value] { route.close(value); });
    }
    // Gives the keyboard a starting point, so the first row can be chosen without tabbing to it.
    if (!rows.empty())
        rows.front().first->setFocus();
    return body;
}

} // namespace

SheetChoiceRow::SheetChoiceRow(char16_t icon, const QString& title, const std::optional<QString>& hint, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_title(title)
    , m_hint(hint)
{
    setObjectName(QStringLiteral("sheet-choice-row"));
    setAccessibleName(title);
    if (hint)
        setAccessibleDescription(*hint);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// At width 320 the text starts at 12 + 24 + 16 = 52 and is 320 - 52 - 12 = 256 wide. Without a
// hint the rectangle has no height and ends at the title's bottom, so heightForWidth needs no case
// of its own.
QRectF SheetChoiceRow::hintRect(int width) const
{
    const double left = kRowPaddingH + kIconBox + kIconGap;
    const double textWidth = std::max(1.0, width - left - kRowPaddingH);
    const QFontMetrics titles(titleFont(this));
    if (!m_hint)
        return QRectF(left, kRowPaddingV + titles.height(), textWidth, 0);
    // The height of 10000 is only a generous limit: the wrapped text decides the real height.
    const QRect bounds = QFontMetrics(hintFont(this)).boundingRect(QRect(0, 0, int(textWidth), 10000), Qt::TextWordWrap, *m_hint);
    return QRectF(left, kRowPaddingV + titles.height() + 2, textWidth, bounds.height());
}

int SheetChoiceRow::heightForWidth(int width) const
{
    // A title 20 px high without a hint needs 12 + 20 + 12 = 44, which the minimum raises to 56.
    // Rounding up keeps a fractional bottom from cutting into the padding.
    return std::max(56, int(std::ceil(hintRect(width).bottom())) + kRowPaddingV);
}

QSize SheetChoiceRow::sizeHint() const
{
    // Asked before the sheet is laid out: the narrowest body a phone gives, so a hint that wraps
    // there still fits without scrolling.
    constexpr int kNarrowest = 320;
    return {kNarrowest, heightForWidth(kNarrowest)};
}

void SheetChoiceRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown() || underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        // Pressed wins over focused, and focused over hovered, when several apply at once.
        p.setBrush(sheetColor(ui::withOpacity(theme.colors.onSurface, isDown() ? 0.12 : hasFocus() ? 0.10 : 0.06)));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    const QFontMetrics titles(titleFont(this));
    // The icon is centred on the title line, not on the row, so it stays beside the title when a
    // long hint makes the row taller. With a title 20 px high its box starts at 12 - 2 = 10.
    ui::paintIcon(p, QRectF(kRowPaddingH, kRowPaddingV + (titles.height() - kIconBox) / 2.0, kIconBox, kIconBox), m_icon, 22,
                  theme.colors.onSurfaceVariant);
    const double left = kRowPaddingH + kIconBox + kIconGap;
    p.setFont(titleFont(this));
    p.setPen(sheetColor(theme.colors.onSurface));
    // The title is cut to one line because the height reckoned in hintRect allows for just one;
    // only the hint wraps.
    p.drawText(QRectF(left, kRowPaddingV, width() - left - kRowPaddingH, titles.height()), Qt::AlignLeft | Qt::AlignVCenter,
               ui::elidedLine(titles, m_title, int(width() - left - kRowPaddingH)));
    if (m_hint) {
        p.setFont(hintFont(this));
        p.setPen(sheetColor(theme.colors.onSurfaceVariant));
        p.drawText(hintRect(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *m_hint);
    }
}

void SheetChoiceRow::enterEvent(QEnterEvent* event)
{
    // The hover tint is read from underMouse() while painting, so entering and leaving must each
    // ask for a repaint.
    update();
    QAbstractButton::enterEvent(event);
}

void SheetChoiceRow::leaveEvent(QEvent* event)
{
    update();
    QAbstractButton::leaveEvent(event);
}

QCoro::Task<std::optional<DanceMenuAction>> showDanceMenuSheet(QWidget* context, DanceChoice choice, bool ownLibrary)
{
    // The builder is a local: a lambda made inside the awaited call would be a temporary of the await.
    std::function<QWidget*(ui::SheetRoute&)> build = [choice, ownLibrary](ui::SheetRoute& route) -> QWidget* {
            std::vector<std::pair<SheetChoiceRow*, QVariant>> rows;
            // The action travels through the QVariant as an int and is cast back to the enum after
            // the await.
            for (const DanceMenuRow& row : danceMenuRows(choice, ownLibrary))
                rows.emplace_back(new SheetChoiceRow(row.icon, row.title, row.hint), QVariant(int(row.action)));
            auto* frame = new ui::AppSheetFrame(choice.label(), Text::roundDanceSongs(choice.songCount), ui::icons::kMusicNote,
                                                rowsBody(route, rows), {}, &route);
            frame->setObjectName(QStringLiteral("dance-menu-sheet"));
            return frame;
    };
    const auto picked = co_await ui::showAppSheet<int>(context, std::move(build), kDanceSheetMaxWidth);
    // Empty when the sheet was dismissed, which is distinct from the first action, whose value is
    // 0.
    if (!picked)
        co_return std::nullopt;
    co_return static_cast<DanceMenuAction>(*picked);
}

QCoro::Task<std::optional<bool>> showSocialStopSheet(QWidget* context, QString name)
{
    std::function<QWidget*(ui::SheetRoute&)> build = [name](ui::SheetRoute& route) -> QWidget* {
            std::vector<std::pair<SheetChoiceRow*, QVariant>> rows;
            // The value answers "clear the upcoming songs too?". False is therefore a real choice,
            // and callers must test the optional itself before reading it.
            rows.emplace_back(new SheetChoiceRow(ui::icons::kStopCircle, Text::danceSocialStopMixing(), Text::danceSocialStopMixingHint()),
                              QVariant(false));
            rows.emplace_back(new SheetChoiceRow(ui::icons::kPlaylistRemove, Text::danceSocialStopAndClear(),
                                                 Text::danceSocialStopAndClearHint()),
                              QVariant(true));
            auto* frame = new ui::AppSheetFrame(name, std::nullopt, ui::icons::kNightlife, rowsBody(route, rows), {}, &route);
            frame->setObjectName(QStringLiteral("social-stop-sheet"));
            return frame;
    };
    co_return co_await ui::showAppSheet<bool>(context, std::move(build), kDanceSheetMaxWidth);
}

} // namespace fc::screens
