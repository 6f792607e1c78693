#include "ui/plan/dance_glyph_strip.h"

#include "l10n/app_localizations.h"
#include "ui/art/art_colors.h"
#include "ui/art/folder_art.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fc::ui {

namespace {
constexpr double kTagSpacing = 4;
constexpr double kTagMinWidth = 22;
constexpr double kTagPaddingH = 5, kTagPaddingV = 4;
constexpr double kTagRadius = 6;
constexpr double kMorePaddingV = 3;
constexpr double kBoxOpacity = 0.24;
constexpr double kHintWidthMost = 2560;

double codePoints(const QString& text) { return double(text.toUcs4().size()); }

// A tag's text width in the tags' font. Every strip of a list places the same few glyphs, at its
// hint width, its own width and again to paint: each is shaped once per font.
double tagAdvance(const QFont& font, const QFontMetricsF& metrics, const QString& text)
{
    thread_local QFont cachedFont;
    thread_local QHash<QString, double> cache;
    if (font != cachedFont || cache.size() > 512) {
        cache.clear();
        cachedFont = font;
    }
    if (const auto known = cache.constFind(text); known != cache.cend())
        return *known;
    return cache[text] = metrics.horizontalAdvance(text);
}
} // namespace

int danceGlyphsThatFit(const QStringList& glyphs, double availableWidth, double scale)
{
    double sum = 0;
    for (int i = 0; i < glyphs.size(); ++i) {
        sum += std::max(codePoints(glyphs[i]) * 7.5 * scale + 10, kTagMinWidth) + kTagSpacing;
        const bool last = i == glyphs.size() - 1;
        if ((!last && sum > availableWidth - 28 * scale) || sum > availableWidth)
            return i;
    }
    return int(glyphs.size());
}

TextStyle danceGlyphTextStyle(const AppTheme& theme)
{
    TextStyle style = theme.text.labelSmall;
    style.size = 10.5;
    style.height = 1.0;
    style.weight = 800;
    style.letterSpacing = 0.2;
    return style;
}

DanceGlyphColors danceGlyphColors(const QString& danceName, quint32 surface)
{
    // Every strip of a plans list paints the same few dances; finding a readable text colour tries
    // contrasts, so each dance's colours are worked out once per surface.
    thread_local quint32 cachedSurface = 0;
    thread_local QHash<QString, DanceGlyphColors> cache;
    if (surface != cachedSurface || cache.size() > 512) {
        cache.clear();
        cachedSurface = surface;
    }
    if (const auto known = cache.constFind(danceName); known != cache.cend())
        return *known;
    const quint32 dance = danceColor(danceName);
    const quint32 box = lerpArgb(surface | 0xFF000000u, dance | 0xFF000000u, kBoxOpacity);
    return cache[danceName] = DanceGlyphColors{box, readableOnDark(dance, box)};
}

QString danceGlyphText(const QString& danceName)
{
    // Recognising the dance in a name is asked again for every row made with it.
    thread_local QHash<QString, QString> cache;
    if (const auto known = cache.constFind(danceName); known != cache.cend())
        return *known;
    if (cache.size() > 512)
        cache.clear();
    return cache[danceName] = FolderArtSpec::fromName(danceName).glyph;
}

DanceGlyphStrip::DanceGlyphStrip(QStringList dances, QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setDances(std::move(dances));
}

void DanceGlyphStrip::setDances(QStringList dances)
{
    // Rows pass their dances again on every change of state; the measured heights stay good.
    if (dances == m_dances && m_glyphs.size() == m_dances.size())
        return;
    m_dances = std::move(dances);
    m_glyphs.clear();
    for (const QString& dance : m_dances)
        m_glyphs.append(danceGlyphText(dance));
    m_heights.clear();
    m_hintWidth = -1;
    m_paintedWidth = -1;
    updateGeometry();
    update();
}

double DanceGlyphStrip::textScale() const
{
    // Components draw at the type scale's own sizes, so the estimate does too.
    return 1.0;
}

QList<DanceGlyphStrip::Tag> DanceGlyphStrip::layoutTags(double width) const
{
    QList<Tag> tags;
    if (m_dances.isEmpty())
        return tags;
    const AppTheme& theme = themeOf(this);
    const TextStyle style = danceGlyphTextStyle(theme);
    const QFont font = style.font();
    const QFontMetricsF metrics(font);
    const double lineHeight = std::ceil(metrics.height()) + 2 * kTagPaddingV;
    const int shown = danceGlyphsThatFit(m_glyphs, width, textScale());
    double x = 0, y = 0;
    auto place = [&](double w, double h) {
        if (x > 0 && x + w > width) {
            x = 0;
            y += lineHeight + kTagSpacing;
        }
        const QRectF rect(x, y + (lineHeight - h) / 2, w, h);
        x += w + kTagSpacing;
        return rect;
    };
    for (int i = 0; i < shown; ++i) {
        const double w = std::max(tagAdvance(font, metrics, m_glyphs[i]) + 2 * kTagPaddingH, kTagMinWidth);
        tags.append(Tag{place(w, lineHeight), m_glyphs[i], danceGlyphColors(m_dances[i], theme.colors.surface), false});
    }
    if (shown < m_dances.size()) {
        const QString more = l10n::AppLocalizations::danceGlyphMore(m_dances.size() - shown);
        const double h = std::ceil(metrics.height()) + 2 * kMorePaddingV;
        tags.append(Tag{place(tagAdvance(font, metrics, more), h), more, {0, theme.colors.onSurfaceVariant}, true});
    }
    return tags;
}

QStringList DanceGlyphStrip::shownGlyphs() const
{
    QStringList glyphs;
    for (const Tag& tag : layoutTags(width()))
        if (!tag.more)
            glyphs.append(tag.text);
    return glyphs;
}

QString DanceGlyphStrip::moreText() const
{
    const QList<Tag> tags = layoutTags(width());
    return !tags.isEmpty() && tags.last().more ? tags.last().text : QString();
}

void DanceGlyphStrip::checkFont() const
{
    const QFont font = danceGlyphTextStyle(themeOf(this)).font();
    if (font != m_heightsFont) {
        m_heights.clear();
        m_hintWidth = -1;
        m_paintedWidth = -1;
        m_heightsFont = font;
    }
}

int DanceGlyphStrip::heightForWidth(int width) const
{
    // Layouts ask again for every row on each relayout of a list; the answer only changes with the
    // dances, the width and the font, and placing the tags shapes text.
    checkFont();
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    double bottom = 0;
    for (const Tag& tag : layoutTags(width))
        bottom = std::max(bottom, tag.rect.bottom());
    if (m_heights.size() > 16)
        m_heights.clear();
    return m_heights[width] = int(std::ceil(bottom));
}

QSize DanceGlyphStrip::sizeHint() const
{
    // Asked as often as the height (a list measures each row with it), and as costly to place. The
    // strip asks for no more than a wide window's width: a heat of hundreds of dances shows the tags
    // that fit there and a "+N", rather than shaping every glyph it will never show.
    checkFont();
    if (m_hintWidth < 0) {
        double right = 0;
        for (const Tag& tag : layoutTags(kHintWidthMost))
            right = std::max(right, tag.rect.right());
        m_hintWidth = int(std::ceil(right));
    }
    return {m_hintWidth, heightForWidth(m_hintWidth)};
}

void DanceGlyphStrip::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        m_heights.clear();
        m_hintWidth = -1;
        m_paintedWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void DanceGlyphStrip::paintEvent(QPaintEvent*)
{
    // A list repaints its strips on every scroll step and hover; the tags only change with the width,
    // the font, the colours they are tinted with and the language of the "+N".
    checkFont();
    const AppTheme& theme = themeOf(this);
    const std::pair tint{theme.colors.surface, theme.colors.onSurfaceVariant};
    if (m_paintedWidth != width() || m_paintedTint != tint) {
        m_painted = layoutTags(width());
        m_paintedWidth = width();
        m_paintedTint = tint;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(m_heightsFont);
    for (const Tag& tag : std::as_const(m_painted)) {
        if (!tag.more) {
            QPainterPath box;
            box.addRoundedRect(tag.rect, kTagRadius, kTagRadius);
            painter.fillPath(box, QColor::fromRgba(tag.colors.box));
        }
        painter.setPen(QColor::fromRgba(tag.colors.text));
        painter.drawText(tag.rect, Qt::AlignCenter, tag.text);
    }
}

} // namespace fc::ui
