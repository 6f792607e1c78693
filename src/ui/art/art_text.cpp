/*
 * Splits text into grapheme clusters and paints text scaled into a box over a soft shadow.
 * Painting first lays the text out at nominal size, then derives one scale from that layout and
 * the box, and uses it for both shadow and glyphs. The shadow is rendered as an alpha mask,
 * blurred, coloured and kept in a process-wide cache; the glyphs are drawn afresh on each call, on
 * top of it. The same line-drawing routine serves both, so they line up.
 */
#include "ui/art/art_text.h"

#include "ui/art/box_blur.h"
#include "ui/components/component_rules.h"

#include <QCache>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace fc::ui {

QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // toNextBoundary returns -1 once the end has been passed. Empty text therefore yields an empty
    // list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

int graphemeCount(const QString& text) { return int(graphemes(text).size()); }

// Walks only as many boundaries as needed instead of splitting the whole text; n of 0 or less
// gives an empty string.
QString firstGraphemes(const QString& text, int n)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < n; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

namespace {

// The text laid out at nominal size: its lines and the size of its box.
struct Layout {
    // With wrapping these are the lines after trimming and eliding, so the width below measures
    // what is really drawn.
    QStringList lines;
    double width = 0;
    double height = 0;
};

Layout layOut(const FittedText& t)
{
    Layout out;
    const QFontMetricsF metrics(t.font);
    const QString text = layoutText(t.text);
    // A single line ignores wrapWidth and is not elided; the caller's scaling makes it fit,
    // however long it is.
    if (t.maxLines <= 1) {
        out.lines = {text};
    } else {
        QTextLayout layout(text, t.font);
        layout.beginLayout();
        while (out.lines.size() < t.maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(t.wrapWidth);
            const int from = line.textStart();
            int length = line.textLength();
            // With maxLines 2, a 30-character text whose second line starts at 12 hands all 18
            // remaining characters to that line. Without this the text would stop at the wrap
            // point with no ellipsis.
            if (out.lines.size() == t.maxLines - 1)
                length = int(text.size()) - from; // the last line takes the rest, elided below
            // Trimming removes the space at the wrap point, which would otherwise push a centred
            // line off centre.
            out.lines.append(text.mid(from, length).trimmed());
        }
        layout.endLayout();
        if (!out.lines.isEmpty())
            out.lines.last() = metrics.elidedText(out.lines.last(), Qt::ElideRight, t.wrapWidth);
    }
    for (const QString& line : std::as_const(out.lines))
        out.width = std::max(out.width, metrics.horizontalAdvance(line));
    // Height comes from the given lineHeight, not from the font's own metrics.
    out.height = t.lineHeight * double(out.lines.size());
    return out;
}

QCache<QString, QImage>& shadowCache()
{
    // Each entry is inserted at cost 1, so the limit is 512 shadows whatever their size.
    static QCache<QString, QImage> cache(512);
    return cache;
}

// The painter must already carry t.font: drawText uses the painter's font, while widths and
// baselines are measured from t.font here.
void drawLines(QPainter& p, const Layout& layout, const FittedText& t, double x0, double y0, bool alignLeft)
{
    const QFontMetricsF metrics(t.font);
    for (int i = 0; i < layout.lines.size(); ++i) {
        const QString& line = layout.lines[i];
        const double lw = metrics.horizontalAdvance(line);
        // Centres each line within the widest one, not within the target box.
        const double x = alignLeft ? x0 : x0 + (layout.width - lw) / 2;
        // The line box is lineHeight tall; the glyphs sit centred in it.
        const double baseline = y0 + i * t.lineHeight + (t.lineHeight - (metrics.ascent() + metrics.descent())) / 2
                                + metrics.ascent();
        p.drawText(QPointF(x, baseline), line);
    }
}

} // namespace

void paintFittedText(QPainter& painter, const QRectF& box, const FittedText& t, bool alignLeft)
{
    if (t.text.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    const Layout layout = layOut(t);
    // Text that lays out to no width, or a lineHeight of 0, would make the scale below divide by
    // zero.
    if (layout.width <= 0 || layout.height <= 0)
        return;
    // The tighter direction decides: a 40 x 40 layout in a 100 x 50 box gets min(2.5, 1.25) = 1.25
    // and is drawn 50 x 50.
    const double scale = std::min(box.width() / layout.width, box.height() / layout.height);
    const double drawnW = layout.width * scale, drawnH = layout.height * scale;
    const QPointF origin(alignLeft ? box.left() : box.center().x() - drawnW / 2, box.center().y() - drawnH / 2);

    painter.save();
    if (t.shadowColor.alpha() > 0 && t.shadowBlur > 0) {
        // The shadow is made once per text and device size and reused for every tile of that size.
        // A soft shadow loses nothing at half resolution, which makes its blur four times cheaper.
        const double deviceScale = scale * painter.deviceTransform().m11();
        // Example: shadowBlur 4 at deviceScale 2 gives sigma 5.62. That is above 4, so work is 0.5
        // and workSigma 2.81.
        const double sigma = (t.shadowBlur * 0.57735 + 0.5) * deviceScale; // blur radius -> sigma
        const double work = sigma > 4 ? 0.5 : 1.0;
        const double workScale = deviceScale * work, workSigma = sigma * work;
        // Three sigmas of margin plus 2 pixels keep the blur from being cut at the mask's edge;
        // workSigma 2.81 gives 11.
        const int pad = int(std::ceil(workSigma * 3)) + 2;
        // Three box passes of radius r blur like a Gaussian of sigma sqrt(r (r + 1)).
        const int boxRadius = std::max(1, int(std::lround(std::sqrt(workSigma * workSigma + 0.25) - 0.5)));
        // The scale enters in hundredths, so 1.234 and 1.231 share a shadow. The separator keeps
        // neighbouring fields from running together.
        const QString key = t.text + QLatin1Char('\x1f') + t.font.key() + QLatin1Char('\x1f')
                            + QString::number(qRound(deviceScale * 100)) + QLatin1Char('\x1f')
                            + QString::number(t.shadowBlur) + QLatin1Char('\x1f') + QString::number(t.maxLines)
                            + QLatin1Char('\x1f') + QString::number(t.shadowColor.rgba(), 16);
        QImage* shadow = shadowCache().object(key);
        if (!shadow) {
            QImage mask(int(std::ceil(layout.width * workScale)) + 2 * pad,
                        int(std::ceil(layout.height * workScale)) + 2 * pad, QImage::Format_Alpha8);
            mask.fill(0);
            {
                // The inner scope ends this painter before the blur works on the mask's pixels.
                QPainter mp(&mask);
                mp.setRenderHint(QPainter::TextAntialiasing);
                mp.translate(pad, pad);
                mp.scale(workScale, workScale);
                mp.setFont(t.font);
                mp.setPen(Qt::black);
                drawLines(mp, layout, t, 0, 0, alignLeft);
            }
            boxBlurAlpha(mask, boxRadius);
            // The shadow colour through the mask's alpha.
            auto* tinted = new QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
            tinted->fill(t.shadowColor);
            {
                QPainter tp(tinted);
                // DestinationIn multiplies the flat colour by the mask's alpha: full alpha keeps
                // the shadow colour, zero leaves the pixel transparent.
                tp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                tp.drawImage(0, 0, mask);
            }
            // The cache takes ownership. At cost 1 against a limit of 512 the insert cannot be
            // refused, so `tinted` may still be used afterwards.
            shadowCache().insert(key, tinted, 1);
            shadow = tinted;
        }
        const QTransform device = painter.deviceTransform();
        painter.save();
        painter.resetTransform();
        const QPointF at = device.map(origin);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(at.x() - pad / work, at.y() - pad / work, shadow->width() / work, shadow->height() / work),
                          *shadow);
        painter.restore();
    }
    // From here the painter works in layout coordinates, so the lines start at 0, 0.
    painter.translate(origin);
    painter.scale(scale, scale);
    painter.setFont(t.font);
    painter.setPen(t.color);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawLines(painter, layout, t, 0, 0, alignLeft);
    painter.restore();
}

} // namespace fc::ui
