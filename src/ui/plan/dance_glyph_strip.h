#pragma once
// A strip of small coloured dance tags ("W", "VW", "C", ...), as many as fit one line of the width
// at hand by estimate, then "+N" for the rest. Decoration only: the dances are named elsewhere, so
// the strip says nothing to accessibility services.

#include "ui/theme/app_theme.h"

#include <QFont>
#include <QHash>
#include <QStringList>
#include <QWidget>

#include <utility>

namespace fc::ui {

// How many tags of these glyph texts are shown in `availableWidth` at text scale `scale`: a tag is
// estimated at max(characters × 7.5 × scale + 10, 22) plus 4 of spacing; every tag but the last
// must leave 28 × scale free for the "+N" that would follow it, the last only has to fit.
int danceGlyphsThatFit(const QStringList& glyphs, double availableWidth, double scale);

// The style of every tag's text: labelSmall at 10.5, line height 1.0, weight 800, spacing 0.2.
TextStyle danceGlyphTextStyle(const AppTheme& theme);

// One tag's colours: the dance colour at 24 % over the surface, and its text made readable there.
struct DanceGlyphColors {
    quint32 box = 0;
    quint32 text = 0;
};
DanceGlyphColors danceGlyphColors(const QString& danceName, quint32 surface);

// The glyph a dance name is drawn with, as its folder art draws it: the short dance glyph, else the
// name's initials.
QString danceGlyphText(const QString& danceName);

class DanceGlyphStrip final : public QWidget {
    Q_OBJECT
public:
    explicit DanceGlyphStrip(QStringList dances, QWidget* parent = nullptr);

    void setDances(QStringList dances);
    // What the strip shows at its current width: the glyphs drawn, and the "+N" text if any.
    QStringList shownGlyphs() const;
    QString moreText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Tag {
        QRectF rect;
        QString text;
        DanceGlyphColors colors;
        bool more = false;
    };
    QList<Tag> layoutTags(double width) const;
    double textScale() const;

    QStringList m_dances;
    QStringList m_glyphs;
    // Whether m_heights and m_hintWidth still hold for the theme's font (cleared when not).
    void checkFont() const;

    // Heights by width, and the width the strip asks for (-1 until measured), for the font they were
    // measured in.
    mutable QHash<int, int> m_heights;
    mutable int m_hintWidth = -1;
    mutable QFont m_heightsFont;
    // The tags last painted, and the width and the surface and "+N" colours they were placed and
    // tinted for (-1: none).
    QList<Tag> m_painted;
    mutable int m_paintedWidth = -1;
    std::pair<quint32, quint32> m_paintedTint{0, 0};
};

} // namespace fc::ui
