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

namespace {

QList<TextStyle> textStyles(const AppTheme& theme)
{
    QList<TextStyle> styles;
#define FC_WARM_STYLE(name) styles.append(theme.text.name);
    FC_TEXT_THEME_STYLES(FC_WARM_STYLE)
#undef FC_WARM_STYLE
    if (theme.textStyles) {
        const AppTextStyles& own = *theme.textStyles;
        styles << own.sectionLabel << own.tabularSmall << own.monoSmall << own.monoHeadline << own.bigNumber;
    }
    return styles;
}

// Collects fonts, each once.
class FontSet {
public:
    void add(const QFont& font)
    {
        if (m_seen.emplace(font.families(), font.pixelSize(), font.weight()).second)
            m_fonts.append(font);
    }
    QList<QFont> take() { return std::move(m_fonts); }

private:
    QList<QFont> m_fonts;
    std::set<std::tuple<QStringList, int, int>> m_seen;
};

} // namespace

QList<QFont> themeFonts(const AppTheme& theme, double textScale)
{
    FontSet fonts;
    // The icon font first: its file is the costliest to open, and nearly every screen draws glyphs.
    for (const int size : kIconSizes) {
        QFont icons(kIconFamily);
        icons.setPixelSize(size);
        fonts.add(icons);
    }
    // What a widget without a font of its own draws in.
    fonts.add(QGuiApplication::font());
    for (TextStyle style : textStyles(theme)) {
        fonts.add(style.font(textScale));
        for (const int weight : kHeavierWeights) {
            style.weight = weight;
            fonts.add(style.font(textScale));
        }
    }
    return fonts.take();
}

QList<QFont> themeSampleFonts(const AppTheme& theme, double textScale)
{
    FontSet fonts;
    fonts.add(QGuiApplication::font());
    for (const TextStyle& style : textStyles(theme))
        fonts.add(style.font(textScale));
    return fonts.take();
}

FontWarmer::FontWarmer(Scheduler& scheduler, QList<QFont> fonts, Millis after, QList<QFont> sampled)
    : m_scheduler(scheduler)
    , m_fonts(std::move(fonts))
    , m_sampled(std::move(sampled))
{
    if (!done())
        m_timer = m_scheduler.singleShot(after, [this] { step(); });
}

bool FontWarmer::done() const { return m_next >= m_fonts.size() && m_drawFont >= m_sampled.size(); }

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
    // glyph cache of a font is shared by every surface drawn on), which the first list drawn with it
    // would otherwise make as it paints. A few glyphs at a time, for at most a couple of
    // milliseconds a turn: a large size takes longer.
    static const QString sample = sampleText();
    constexpr qsizetype kChunk = 8;
    QElapsedTimer budget;
    budget.start();
    while (m_drawFont < m_sampled.size() && budget.nsecsElapsed() < kDrawBudgetNs) {
        const QFont& font = m_sampled[m_drawFont];
        const QFontMetricsF metrics(font);
        const QString chunk = sample.mid(m_drawAt, kChunk);
        QImage canvas(int(std::ceil(metrics.horizontalAdvance(chunk))) + 4, int(std::ceil(metrics.height())) + 2,
                      QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QPointF(1, 1 + std::round(metrics.ascent())), chunk);
        painter.end();
        m_drawAt += kChunk;
        if (m_drawAt < sample.size())
            continue;
        m_drawAt = 0;
        ++m_drawFont;
    }
}

} // namespace fc::ui
