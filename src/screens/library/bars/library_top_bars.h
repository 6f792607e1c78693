#pragma once
// What the library screen shows above its divider: the toolbar, or the selection bar while songs are
// being selected, and on the Library tab the navigation header. It lays them out by the width of the
// screen's content (not the window's) and follows the screen's builds, the library operations, the
// selection, the view settings, the playlists and the linked accounts.

#include "screens/library/bars/library_bar_rules.h"

#include <QWidget>

namespace fc::screens {

class LibraryNavHeader;
class LibraryScreen;
class LibrarySelectionBar;
class LibraryToolbar;

class LibraryTopBars final : public QWidget {
    Q_OBJECT
public:
    explicit LibraryTopBars(LibraryScreen& screen, QWidget* parent = nullptr);

    // Reads the screen again (after each of its builds).
    void refresh();

    LibraryBarWidths widths() const { return m_widths; }
    LibraryToolbar* toolbar() const { return m_toolbar; }
    LibrarySelectionBar* selectionBar() const { return m_selectionBar; }
    LibraryNavHeader* navHeader() const { return m_navHeader; }
    // The toolbar's actions as the screen offers them now.
    std::vector<LibraryToolbarAction> actions() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    LibraryScreen& m_screen;
    LibraryToolbar* m_toolbar;
    LibrarySelectionBar* m_selectionBar;
    LibraryNavHeader* m_navHeader;
    LibraryBarWidths m_widths;
    bool m_refreshing = false;
    bool m_focusOrderPending = false;
};

} // namespace fc::screens
