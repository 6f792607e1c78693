/*
 * Works out what the components show, as functions of their arguments: texts, colours, sizes and
 * animation values, with no widget touched and no state kept. Many build on each other: chip
 * colours start from pill colours, skeleton rectangles from the bar widths, and the text functions
 * from layoutText and layoutLine, which bound how much of a long text is handled. That bound comes
 * before measuring or walking through characters, so the cost does not grow with the text.
 */
#include "ui/components/component_rules.h"

#include <QColor>
#include <QHashFunctions>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace fc::ui {

QString toastName(AppToast tone)
{
    switch (tone) {
    case AppToast::success:
        return QStringLiteral("success");
    case AppToast::error:
        return QStringLiteral("error");
    case AppToast::info:
        break;
    }
    // Info and any value outside the enum end here, so a log line always has a name.
    return QStringLiteral("info");
}

QString noticeLogLine(AppToast tone, const QString& message)
{
    return QStringLiteral("[snackbar/") + toastName(tone) + QStringLiteral("] ") + message;
}

bool noticeIsShown(AppToast tone, bool hasAction)
{
    // A success or info notice without an action is not shown; an error is shown either way.
    return tone == AppToast::error || hasAction;
}

NoticeMargins noticeMargins(int windowWidth)
{
    // 599 still gets the narrow margins, 600 the wide ones.
    if (windowWidth < 600)
        return {12, 12, 12};
    return {24, 24, 20};
}

NoticeColors noticeColors(const AppTheme& theme, AppToast tone)
{
    if (tone == AppToast::error)
        return {theme.colors.errorContainer, theme.colors.onErrorContainer, theme.colors.onErrorContainer};
    return {theme.colors.surfaceContainerHighest, theme.colors.onSurface, theme.accent.accentText};
}

QString promptResult(const QString& fieldText)
{
    return fieldText.trimmed();
}

std::optional<QString> renameTarget(const QString& edited, const QString& title)
{
    const QString name = edited.trimmed();
    // Nothing to rename: " Notes " trims to "Notes", and with that title the result is empty, as
    // it is for blank input.
    if (name.isEmpty() || name == title)
        return std::nullopt;
    return name;
}

StepperSemantics stepperSemantics(const QString& semanticLabel, const QString& semanticValue, bool canIncrement,
                                  bool canDecrement, const std::optional<QString>& increasedValue,
                                  const std::optional<QString>& decreasedValue)
{
    // A direction that is possible needs its announced value; one that is not needs none. If a
    // value is missing, label and value are joined into one text, such as "Guests, 3", and no step
    // values are given.
    const bool complete = (!canIncrement || increasedValue) && (!canDecrement || decreasedValue);
    if (!complete)
        return {semanticLabel + QStringLiteral(", ") + semanticValue, QString(), std::nullopt, std::nullopt};
    return {semanticLabel, semanticValue, canIncrement ? increasedValue : std::nullopt,
            canDecrement ? decreasedValue : std::nullopt};
}

AppPillColors appPillColors(const AppTheme& theme, AppPillTone tone, std::optional<quint32> color)
{
    const ColorScheme& c = theme.colors;
    // A caller's colour counts for brand and accent only: fill and border are tints of it, the
    // text is the colour itself. Other tones ignore it, and brand without a colour looks like
    // neutral.
    if (color && (tone == AppPillTone::brand || tone == AppPillTone::accent))
        return {withOpacity(*color, 0.12), withOpacity(*color, 0.38), *color};
    const AppStatusColors status = AppStatusColors::of(theme);
    switch (tone) {
    case AppPillTone::neutral:
    case AppPillTone::brand:
        return {c.surfaceContainerHigh, std::nullopt, c.onSurfaceVariant};
    case AppPillTone::selected:
        return {c.surfaceContainerHighest, c.outline, c.onSurface};
    case AppPillTone::accent:
        return {withOpacity(c.primary, 0.12), withOpacity(c.primary, 0.24), theme.accent.accentText};
    case AppPillTone::warning:
        return {status.warningContainer, std::nullopt, status.onWarningContainer};
    case AppPillTone::success:
        return {status.successContainer, std::nullopt, status.onSuccessContainer};
    case AppPillTone::info:
        return {status.infoContainer, std::nullopt, status.onInfoContainer};
    case AppPillTone::error:
        break;
    }
    return {c.errorContainer, std::nullopt, c.onErrorContainer};
}

AppPillColors editableChipColors(const AppTheme& theme, bool selected)
{
    AppPillColors colors = appPillColors(theme, selected ? AppPillTone::selected : AppPillTone::neutral);
    // The neutral tone has no border, so an unselected chip gets one here; a selected chip keeps
    // the outline of its tone.
    if (!colors.border)
        colors.border = theme.colors.outlineVariant;
    return colors;
}

PillMetrics pillMetrics(bool dense, bool dot, bool hasIcon, std::optional<int> iconSize)
{
    PillMetrics m{dense ? 24 : 32, dense ? 8 : 12, dense ? 4 : 8, PillMark::none, 0};
    // A dot wins over an icon, and its size ignores iconSize. With neither, the mark size stays 0.
    if (dot) {
        m.mark = PillMark::dot;
        m.markSize = 6;
    } else if (hasIcon) {
        m.mark = PillMark::icon;
        m.markSize = iconSize.value_or(dense ? 13 : 16);
    }
    return m;
}

std::optional<double> topHighlightStop(QSizeF size)
{
    // Written as negated comparisons so that NaN is turned away too, before the division by the
    // height.
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    return std::clamp(kTopHighlightFade / size.height(), 0.0, 1.0);
}

SkeletonRowBars skeletonRowBars(int row)
{
    // The widths repeat every six rows: the first bar goes 120, 160, 200, the second alternates 80
    // and 110, so row 4 has 160 and 80.
    return {120 + (row % 3) * 40, row % 2 == 0 ? 80 : 110};
}

namespace {
constexpr double kSkeletonRow = 40, kSkeletonRowGap = 12, kSkeletonGap = 12;
constexpr double kSkeletonFirstH = 12, kSkeletonBarGap = 8, kSkeletonSecondH = 9, kSkeletonEndW = 36;
} // namespace

SkeletonRowRects skeletonRowRects(int row, double width)
{
    const SkeletonRowBars bars = skeletonRowBars(row);
    // Rows lie 52 apart, so row 2 starts at 104. Its two bars with their gap are 29 high, which
    // centres them in the 40 pixel row from 109.5. At a width of 300 the bars have 300 - 52 - 12 -
    // 36 = 200 pixels of room.
    const double top = row * (kSkeletonRow + kSkeletonRowGap);
    const double column = kSkeletonFirstH + kSkeletonBarGap + kSkeletonSecondH;
    const double columnTop = top + (kSkeletonRow - column) / 2;
    const double barsLeft = kSkeletonRow + kSkeletonGap;
    // The bars' column takes what the tile and the end bar leave; a bar never runs past it.
    const double room = std::max(0.0, width - barsLeft - kSkeletonGap - kSkeletonEndW);
    return {QRectF(0, top, kSkeletonRow, kSkeletonRow),
            QRectF(barsLeft, columnTop, std::min<double>(bars.first, room), kSkeletonFirstH),
            QRectF(barsLeft, columnTop + kSkeletonFirstH + kSkeletonBarGap, std::min<double>(bars.second, room), kSkeletonSecondH),
            QRectF(width - kSkeletonEndW, top + (kSkeletonRow - kSkeletonSecondH) / 2, kSkeletonEndW, kSkeletonSecondH)};
}

double skeletonRowsHeight(int rows)
{
    // No gap follows the last row: three rows take 120 + 24 = 144.
    return rows <= 0 ? 0 : rows * kSkeletonRow + (rows - 1) * kSkeletonRowGap;
}

double skeletonOpacity(double phase, bool rising)
{
    const double t = std::clamp(phase, 0.0, 1.0);
    // Cubic easing, slow at both ends: a phase of 0.25 gives 0.0625, and both halves meet at 0.5.
    // Falling uses 1 - eased, so it starts where rising ends.
    const double eased = t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
    const double k = rising ? eased : 1 - eased;
    return kSkeletonMinOpacity + (kSkeletonMaxOpacity - kSkeletonMinOpacity) * k;
}

double popScaleAt(double t, double peak)
{
    constexpr double kRise = 0.42;
    t = std::clamp(t, 0.0, 1.0);
    // Ends on exactly 1, with no rounding left over from the curve below.
    if (t >= 1.0)
        return 1.0;
    if (t < kRise) {
        const double u = t / kRise;
        const double eased = 1 - std::pow(1 - u, 3);
        return 1 + (peak - 1) * eased;
    }
    const double u = (t - kRise) / (1 - kRise);
    constexpr double c1 = 1.70158, c3 = c1 + 1;
    // Starts at 0 and ends at 1 but passes 1 on the way by about a tenth: with a peak of 1.2 the
    // scale falls from 1.2 to about 0.98 and then settles at 1. At the change of branches both
    // curves give the peak, so there is no jump.
    const double eased = 1 + c3 * std::pow(u - 1, 3) + c1 * std::pow(u - 1, 2);
    return peak + (1 - peak) * eased;
}

QPointF redirectToChild(QPointF point, const QRectF& child)
{
    // The right and bottom edges are outside the child, hence the 0.1: for a child from 10 to 30
    // both ways, the point (50, 5) becomes (29.9, 10). std::clamp needs its low end not above its
    // high end, so the child must be at least 0.1 wide and high.
    return {std::clamp(point.x(), child.left(), child.right() - 0.1), std::clamp(point.y(), child.top(), child.bottom() - 0.1)};
}

QString layoutText(const QString& text, int limit)
{
    return l10n::textHead(text, limit);
}

QString layoutLine(const QString& text, int limit)
{
    return l10n::lineHead(text, limit);
}

namespace {

// A line cut at its end is measured by its head only. First a head of twice the characters of
// average width the line holds: when even that overflows, the line is cut inside it, where a cut of
// the whole text falls too. Only a head of narrow characters that fits needs more, and no more than
// the line could show if every character were as narrow as a tenth of the font's height (the
// narrowest marks are about a fifth of it). Any other cut keeps the head layoutText gives. The
// head is shown as one line (layoutLine): a line break or tab of a name breaks no row.
template <class Metrics, class Width>
QString elidedHead(const Metrics& metrics, const QString& text, Width width, Qt::TextElideMode mode)
{
    if (mode != Qt::ElideRight)
        return metrics.elidedText(layoutLine(text), mode, width);
    const double average = std::max<double>(1.0, metrics.averageCharWidth());
    // A width of 100 with an average of 7 gives 15 * 2 + 1 = 31 characters. The minimum is taken
    // as a double, before the cast, so a huge width cannot overflow int.
    const int guess = int(std::min(double(kLayoutTextLimit), std::ceil(double(width) / average) * 2 + 1));
    const QString raw = layoutText(text, guess);
    if (raw.size() < text.size()) {
        const QString head = l10n::oneLine(raw);
        QString cut = metrics.elidedText(head, mode, width);
        // A changed head was cut, so the answer is found. An unchanged one fits although the text
        // goes on, and returning it would hide that something is missing.
        if (cut != head)
            return cut;
    }
    const double narrowest = std::max(1.0, double(metrics.height()) / 10);
    const int most = int(std::min(double(kLayoutTextLimit), std::ceil(double(width) / narrowest) + 1));
    return metrics.elidedText(layoutLine(text, most), mode, width);
}

} // namespace

QString elidedLine(const QFontMetricsF& metrics, const QString& text, double width, Qt::TextElideMode mode)
{
    // A negative width, as when padding exceeds the space, counts as zero.
    return elidedHead(metrics, text, std::max(0.0, width), mode);
}

QString elidedLine(const QFontMetrics& metrics, const QString& text, int width, Qt::TextElideMode mode)
{
    return elidedHead(metrics, text, std::max(0, width), mode);
}

bool shownWhole(const QString& shown, const QString& text)
{
    // A text longer than its head is never shown whole; a head is short enough to look at whole.
    return layoutText(text) == text && shown == l10n::oneLine(text);
}

QString plainButtonText(const QString& text)
{
    QString shown = layoutLine(text);
    // Qt reads a single "&" in a button's text as a shortcut mark, so "Save & close" is passed as
    // "Save && close" and shows one.
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString textKey(const QString& text)
{
    constexpr qsizetype kKeyHead = 64;
    if (text.size() <= kKeyHead)
        return text;
    // The hash covers the whole text, so long texts with the same first 64 units are told apart by
    // length and hash. A text of 100 units gives its head, "100" and the hash in hexadecimal, with
    // a control character between them.
    return text.left(kKeyHead) + QLatin1Char('\x1f') + QString::number(text.size()) + QLatin1Char('\x1f')
           + QString::number(qHash(text), 16);
}

QString editableText(const QString& text)
{
    return layoutText(text);
}

bool editsWhole(const QString& text)
{
    if (layoutText(text) != text)
        return false;
    // Within its head: a few thousand code units at most, so looking at every character is cheap.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each step spans one character as the user sees it, which may be many UTF-16 units, as in a
    // joined emoji. toNextBoundary returns -1 past the end, which stops the loop.
    for (qsizetype end = characters.toNextBoundary(); end >= 0; end = characters.toNextBoundary()) {
        if (end - start > kEditableCharacterUnits)
            return false;
        start = end;
    }
    return true;
}

} // namespace fc::ui
