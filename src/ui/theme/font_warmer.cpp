#include "ui/theme/font_warmer.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <set>
#include <tuple>

namespace fc::ui {

namespace {

constexpr int kHeavierWeights[] = {500, 600, 700, 800};
constexpr int kIconSizes[] = {14, 16, 18, 20, 22, 24};
// How long one turn may spend drawing the sample.
constexpr qint64 kDrawBudgetNs = 2'000'000;
constexpr QLatin1String kIconFamily("Material Icons");

// The letters, figures and signs the screens' texts are mostly made of.
QString sampleText()
{
    QString text;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        text += QChar(c);
    return text + QStringLiteral("\u00b7\u2026\u2013\u2014\u2019\u201c\u201d\u00d7");
}

} // namespace

QList<QFont> themeFonts(const AppTheme& theme, double textScale)
{
    QList<TextStyle> styles;
#define FC_WARM_STYLE(name) styles.append(theme.text.name);
    FC_TEXT_THEME_STYLES(FC_WARM_STYLE)
#undef FC_WARM_STYLE
    if (theme.textStyles) {
        const AppTextStyles& own = *theme.textStyles;
        styles << own.sectionLabel << own.tabularSmall << own.monoSmall << own.monoHeadline << own.bigNumber;
    }
    QList<QFont> fonts;
    std::set<std::tuple<QStringList, int, int>> seen;
    const auto add = [&](const QFont& font) {
        if (seen.emplace(font.families(), font.pixelSize(), font.weight()).second)
            fonts.append(font);
    };
    // The icon font first: its file is the costliest to open, and nearly every screen draws glyphs.
    for (const int size : kIconSizes) {
        QFont icons(kIconFamily);
        icons.setPixelSize(size);
        add(icons);
    }
    // What a widget without a font of its own draws in.
    add(QGuiApplication::font());
    for (TextStyle style : styles) {
        add(style.font(textScale));
        for (const int weight : kHeavierWeights) {
            style.weight = weight;
            add(style.font(textScale));
        }
    }
    return fonts;
}

FontWarmer::FontWarmer(Scheduler& scheduler, QList<QFont> fonts, Millis after)
    : m_scheduler(scheduler)
    , m_fonts(std::move(fonts))
{
    if (!done())
        m_timer = m_scheduler.singleShot(after, [this] { step(); });
}

bool FontWarmer::done() const { return m_next >= m_fonts.size() && m_drawFont >= m_fonts.size(); }

void FontWarmer::step()
{
    if (m_next < m_fonts.size()) {
        // Measuring loads the face and the size; the font kept here keeps them in the font cache.
        QFontMetricsF(m_fonts[m_next]).height();
        ++m_next;
    } else {
        drawSome();
    }
    m_timer = done() ? nullptr : m_scheduler.singleShot(Millis(0), [this] { step(); });
}

void FontWarmer::drawSome()
{
    // Drawing the sample readies each face's shaping tables and those glyphs' images (the raster
    // glyph cache of a font is shared by every surface drawn on, one image per quarter pixel a glyph
    // starts at), which the first list drawn with it would otherwise make as it paints. A few
    // glyphs at a time, for at most a couple of milliseconds a turn: a large size takes longer.
    static const QString sample = sampleText();
    constexpr qsizetype kChunk = 8;
    constexpr int kQuarters = 4;
    QElapsedTimer budget;
    budget.start();
    while (m_drawFont < m_fonts.size() && budget.nsecsElapsed() < kDrawBudgetNs) {
        const QFont& font = m_fonts[m_drawFont];
        if (font.family() == kIconFamily) {
            // Its glyphs are icons, not the sample's letters: drawing these would only load fallbacks.
            ++m_drawFont;
            continue;
        }
        const QFontMetricsF metrics(font);
        const QString chunk = sample.mid(m_drawAt, kChunk);
        QImage canvas(int(std::ceil(metrics.horizontalAdvance(chunk))) + 4, int(std::ceil(metrics.height())) + 2,
                      QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(1 + 0.25 * m_drawQuarter, 1 + metrics.ascent()), chunk);
        painter.end();
        m_drawAt += kChunk;
        if (m_drawAt < sample.size())
            continue;
        m_drawAt = 0;
        if (++m_drawQuarter < kQuarters)
            continue;
        m_drawQuarter = 0;
        ++m_drawFont;
    }
}

} // namespace fc::ui
