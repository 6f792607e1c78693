#include "ui/components/plain_tooltips.h"

#include "ui/components/component_rules.h"
#include "ui/theme/theme_tokens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPointer>
#include <QScreen>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace fc::ui {

namespace {

constexpr QChar kEllipsis(0x2026);
constexpr QChar kWordJoiner(0x2060);

// What a tooltip adds around its text: the style sheet's padding and border, the label's margin,
// indent and frame (some 40 pixels in all), with room to spare for rounding. A tooltip wider than
// its screen would be wrapped again by Qt's own rules.
constexpr int kToolTipChrome = 2 * tokens::kTooltipPaddingH + 48;

void dropTrailingSpaces(QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    line.truncate(end);
}

// `text` as a tooltip label reads it as plain text: Qt takes a text for rich text by the first tag
// (or "&lt;") on its first line, so a word joiner, which draws nothing, follows every "<" and "&"
// of a text that would be taken for markup.
QString plainForToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QString plain;
    plain.reserve(text.size() + 16);
    for (const QChar c : text) {
        plain += c;
        if (c == QLatin1Char('<') || c == QLatin1Char('&'))
            plain += kWordJoiner;
    }
    return plain;
}

QScreen* screenAt(const QPoint& globalPos)
{
    QScreen* screen = QGuiApplication::screenAt(globalPos);
    return screen ? screen : QGuiApplication::primaryScreen();
}

class PlainToolTips final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        auto* help = static_cast<QHelpEvent*>(event);
        // An item view shows the tooltip of the item under the pointer on its viewport.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget->parentWidget()); view && view->viewport() == widget) {
            const QModelIndex index = view->indexAt(help->pos());
            const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
            showPlainToolTip(help->globalPos(), tip, widget, view->visualRect(index));
            return true;
        }
        const QString tip = widget->toolTip();
        if (tip.isEmpty())
            return false; // the widget, or a parent, may still have one
        showPlainToolTip(help->globalPos(), tip, widget, QRect(), widget->toolTipDuration());
        return true;
    }
};

} // namespace

void showToolTipsAsPlainText(QApplication& app)
{
    static QPointer<PlainToolTips> rule;
    if (rule && rule->parent() == &app)
        return;
    rule = new PlainToolTips(&app);
    app.installEventFilter(rule);
}

QStringList toolTipLines(const QString& text, const QFont& font, double width, int maxLines)
{
    const QString line = layoutLine(text);
    if (line.isEmpty())
        return {};
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(line) <= width)
        return {line};
    // Word boundaries first; a word wider than the line breaks between its characters (grapheme
    // clusters: an emoji or a letter with its marks is never split).
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    qsizetype lastStart = 0;
    qsizetype next = 0;
    while (lines.size() < std::max(1, maxLines)) {
        QTextLine row = layout.createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(width);
        lastStart = row.textStart();
        next = row.textStart() + row.textLength();
        QString shown = line.mid(row.textStart(), row.textLength());
        dropTrailingSpaces(shown);
        lines.append(shown);
    }
    layout.endLayout();
    if (next < line.size() && !lines.isEmpty()) {
        // Cut: the last line takes what is left, to its width, and ends with an ellipsis.
        const QString rest = line.mid(lastStart);
        QString last = metrics.elidedText(rest, Qt::ElideRight, width);
        if (!last.endsWith(kEllipsis)) { // the rest fits but for its trailing spaces
            last = metrics.elidedText(rest, Qt::ElideRight, width - metrics.horizontalAdvance(kEllipsis));
            dropTrailingSpaces(last);
            if (!last.endsWith(kEllipsis))
                last += kEllipsis;
        }
        lines.back() = last;
    }
    return lines;
}

QString plainToolTip(const QString& text, const QPoint& globalPos)
{
    if (text.isEmpty())
        return text;
    const QScreen* screen = screenAt(globalPos);
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    const double width = std::max(48, screenWidth - kToolTipChrome);
    return plainForToolTip(toolTipLines(text, QToolTip::font(), width).join(QLatin1Char('\n')));
}

void showPlainToolTip(const QPoint& globalPos, const QString& text, QWidget* widget, const QRect& rect, int msecs)
{
    const QString shown = plainToolTip(text, globalPos);
    if (shown.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, shown, widget, rect, msecs);
}

} // namespace fc::ui
