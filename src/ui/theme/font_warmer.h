#pragma once
// Loads the fonts the screens draw with while the application waits, so the first list or editor
// that draws with a face or size finds it loaded instead of opening and parsing its file then (a
// weight of the text family is a file of its own; the icon font's is compressed). One font per turn
// of the event loop, each a millisecond or two, so no turn holds the window. Then it draws the
// letters, figures and signs of the texts with the text styles' own fonts, a few at a time and a
// couple of milliseconds a turn, so the first screen drawn with them finds the faces' shaping tables
// and those glyphs' images made too, instead of making them as it paints. The images are memory
// held as long as the fonts live: only the fonts most texts are drawn in get them, each sample drawn
// once (drawn with every heavier weight too, and again from each quarter pixel, they held some 12 MB
// that few screens ever asked for).

#include "ui/theme/app_theme.h"
#include "util/time/clock.h"

#include <QFont>
#include <QList>

#include <memory>

namespace fc::ui {

// Every text style of the theme at `textScale`, at its own weight and the heavier weights titles
// and labels take, the icon font at the sizes glyphs are drawn at, and the application's font; each
// font once.
QList<QFont> themeFonts(const AppTheme& theme, double textScale);
// The fonts whose common glyphs are drawn ahead: every text style of the theme at `textScale` at its
// own weight, and the application's font; each font once.
QList<QFont> themeSampleFonts(const AppTheme& theme, double textScale);

class FontWarmer {
public:
    // Starts `after` the delay: loads `fonts`, then draws the common glyphs with `sampled`. The fonts
    // stay loaded as long as the warmer lives.
    FontWarmer(Scheduler& scheduler, QList<QFont> fonts, Millis after, QList<QFont> sampled = {});

    // Every font loaded, and the common glyphs of each sampled font drawn.
    bool done() const;
    // The fonts loaded so far (one a turn, before any is drawn with).
    qsizetype loaded() const { return m_next; }

private:
    void step();
    void drawSome();

    Scheduler& m_scheduler;
    QList<QFont> m_fonts;
    QList<QFont> m_sampled;
    qsizetype m_next = 0;
    // Where the drawing of the sample stands: the font, the character.
    qsizetype m_drawFont = 0;
    qsizetype m_drawAt = 0;
    std::unique_ptr<Timer> m_timer;
};

} // namespace fc::ui
