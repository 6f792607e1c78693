#pragma once
// The Library tab's navigation header, top to bottom: the search field; the navigation row with the
// breadcrumb and the random-song button (below the middle band also the search toggle and the
// library actions); and the strip of recent folders. The search field shows on a wide screen
// whenever songs are not being selected; on a narrow one only while the search is open or holds
// text, and the header then tells the room that the library search is active.

#include "screens/library/bars/library_bar_rules.h"

#include "protocol/track.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

class QHBoxLayout;

namespace fc::ui {
class GlyphButton;
class RecentFoldersStrip;
} // namespace fc::ui

namespace fc::screens {

class LibraryBreadcrumbBar;
class LibraryNarrowActions;
class LibraryScreen;
class LibrarySearchField;

struct LibraryNavHeaderState {
    LibraryBarWidths widths;
    bool selecting = false;
    bool searchOpen = false;
    bool hasQuery = false;
    protocol::PtrList<protocol::Folder> path;
    // Makes the random-song button (empty: not offered).
    std::function<QWidget*(bool compact, QWidget* parent)> randomSong;
    // The actions below the middle band (none: not drawn here).
    std::optional<std::vector<LibraryToolbarAction>> narrowActions;
    bool busy = false;
    // The library shown: its owner, its folders and the open folder.
    std::optional<std::string> ownerId;
    protocol::PtrList<protocol::Folder> folders;
    std::optional<std::string> folderId;
};

class LibraryNavHeader final : public QWidget {
    Q_OBJECT
public:
    LibraryNavHeader(LibraryScreen& screen, QWidget* parent = nullptr);

    void setState(const LibraryNavHeaderState& state);
    LibrarySearchField* searchField() const { return m_search; }
    LibraryBreadcrumbBar* breadcrumb() const { return m_crumbs; }
    QWidget* navRow() const { return m_row; }
    QWidget* randomSongButton() const { return m_random; }
    ui::GlyphButton* searchToggle() const { return m_toggle; }
    LibraryNarrowActions* narrowActions() const { return m_narrow; }
    ui::RecentFoldersStrip* recentFolders() const { return m_recent; }

private:
    // Makes the random-song button again when what it shows changed: offered, its folder and that
    // folder's name, compact.
    void placeRandomSong();

    LibraryScreen& m_screen;
    LibrarySearchField* m_search;
    QWidget* m_searchBox;
    QWidget* m_row;
    QHBoxLayout* m_rowLine;
    LibraryBreadcrumbBar* m_crumbs;
    QPointer<QWidget> m_random;
    // The last state's random-song builder and what decides its look.
    std::function<QWidget*(bool compact, QWidget* parent)> m_randomSong;
    std::optional<std::string> m_randomFolderId;
    std::optional<std::string> m_randomName;
    bool m_randomNarrowRow = false;
    bool m_randomBesideCrumbs = false;
    std::optional<std::tuple<bool, std::optional<std::string>, std::optional<std::string>, bool>> m_randomKey;
    QWidget* m_leadSpace;
    QWidget* m_tailSpace;
    ui::GlyphButton* m_toggle;
    LibraryNarrowActions* m_narrow;
    ui::RecentFoldersStrip* m_recent = nullptr;
};

} // namespace fc::screens
