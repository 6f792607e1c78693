#include "ui/theme/font_warmer.h"

#include <QFontMetricsF>

#include <set>
#include <tuple>

namespace fc::ui {

namespace {

constexpr int kHeavierWeights[] = {500, 600, 700, 800};
constexpr int kIconSizes[] = {14, 16, 18, 20, 22, 24};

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
        QFont icons(QStringLiteral("Material Icons"));
        icons.setPixelSize(size);
        add(icons);
    }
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

void FontWarmer::step()
{
    // Measuring loads the face and the size; the font kept here keeps them in the font cache.
    QFontMetricsF(m_fonts[m_next]).height();
    ++m_next;
    m_timer = done() ? nullptr : m_scheduler.singleShot(Millis(0), [this] { step(); });
}

} // namespace fc::ui
