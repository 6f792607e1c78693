#pragma once
// Loads the fonts the screens draw with while the application waits, so the first list or editor
// that draws with a face or size finds it loaded instead of opening and parsing its file then (a
// weight of the text family is a file of its own; the icon font's is compressed). One font per turn
// of the event loop, each a millisecond or two, so no turn holds the window.

#include "ui/theme/app_theme.h"
#include "util/time/clock.h"

#include <QFont>
#include <QList>

#include <memory>

namespace fc::ui {

// Every text style of the theme at `textScale`, at its own weight and the heavier weights titles
// and labels take, and the icon font at the sizes glyphs are drawn at; each font once.
QList<QFont> themeFonts(const AppTheme& theme, double textScale);

class FontWarmer {
public:
    // Starts `after` the delay; the fonts stay loaded as long as the warmer lives.
    FontWarmer(Scheduler& scheduler, QList<QFont> fonts, Millis after);

    bool done() const { return m_next >= m_fonts.size(); }
    qsizetype loaded() const { return m_next; }

private:
    void step();

    Scheduler& m_scheduler;
    QList<QFont> m_fonts;
    qsizetype m_next = 0;
    std::unique_ptr<Timer> m_timer;
};

} // namespace fc::ui
