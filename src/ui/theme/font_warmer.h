#pragma once
// Loads the fonts the screens draw with while the application waits, so the first list or editor
// that draws with a face or size finds it loaded instead of opening and parsing its file then (a
// weight of the text family is a file of its own; the icon font's is compressed). One font per turn
// of the event loop, each a millisecond or two, so no turn holds the window. Then it draws the
// letters, figures and signs of the texts with each font, a few at a time and a couple of
// milliseconds a turn, so the first screen drawn with it finds the face's shaping tables and those
// glyphs' images made too, instead of making them as it paints.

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

class FontWarmer {
public:
    // Starts `after` the delay; the fonts stay loaded as long as the warmer lives.
    FontWarmer(Scheduler& scheduler, QList<QFont> fonts, Millis after);

    // Every font loaded, and the common glyphs of each drawn.
    bool done() const;
    // The fonts loaded so far (one a turn, before any is drawn with).
    qsizetype loaded() const { return m_next; }

private:
    void step();
    void drawSome();

    Scheduler& m_scheduler;
    QList<QFont> m_fonts;
    qsizetype m_next = 0;
    // Where the drawing of the sample stands: the font, the quarter pixel it starts at, the character.
    qsizetype m_drawFont = 0;
    int m_drawQuarter = 0;
    qsizetype m_drawAt = 0;
    std::unique_ptr<Timer> m_timer;
};

} // namespace fc::ui
