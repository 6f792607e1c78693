#pragma once
// The library screen's content column: the bars on top (the toolbar or the selection bar, and the
// navigation header), and the tab bodies: the Library tab's browse view (folders and songs) inside
// the folder-switch zoom with the note outside a room, the search results in its place while a
// search is typed, and the My playlists, Synced and Apple Music bodies, each made when its tab first
// shows.

#include "screens/library/library_screen_rules.h"

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QAbstractButton;
class QBoxLayout;
class QStackedWidget;
class QWidget;

namespace fc::screens {
namespace search {
class SearchTextsPreparer;
}

class DanceSortPreparer;
class FolderSwitcher;
class InlineSearchResults;
class LibraryBrowseView;
class LibraryScreen;
class LibraryTabBodies;
class LibraryTopBars;

class LibraryContent {
public:
    explicit LibraryContent(LibraryScreen& screen);
    ~LibraryContent();

    // The content column under `parent`, made once.
    QWidget* build(QWidget* parent);
    // Follows the screen's state after each of its builds.
    void update();

    // The region the folder-switch zoom fills (its rectangle decides where the zoom grows from).
    FolderSwitcher* switcher() const { return m_switcher; }
    // The My playlists, Synced and Apple Music tab bodies.
    LibraryTabBodies& tabBodies() const { return *m_tabParts; }
    // The toolbar or selection bar and the navigation header.
    LibraryTopBars* bars() const { return m_bars; }
    // The open folder's view (null before the first library shows).
    LibraryBrowseView* browseView() const { return m_browse; }
    // The search results shown in place of the open folder while a search is typed (made on the
    // first search).
    InlineSearchResults* searchResults() const { return m_search; }

private:
    void updateBrowse();
    void updateSearch();
    void updatePlaylists();
    // The tab's body in its place, made the first time it is asked for.
    void makeTabBody(LibraryTab tab);
    LibraryBrowseView* makeBrowseView();

    LibraryScreen& m_screen;
    QPointer<QWidget> m_content;
    LibraryTopBars* m_bars = nullptr;
    QStackedWidget* m_tabBodies = nullptr;
    FolderSwitcher* m_switcher = nullptr;
    QWidget* m_dropArea = nullptr;
    QPointer<QWidget> m_noRoom;
    std::optional<QString> m_viewKey;
    QPointer<LibraryBrowseView> m_browse;
    QPointer<QWidget> m_libraryPage;
    QPointer<InlineSearchResults> m_search;
    // The search texts of the library shown, made on a worker as soon as the Library tab shows a new
    // value, so the first keystroke finds them ready (a child of the screen).
    search::SearchTextsPreparer* m_searchTexts = nullptr;
    DanceSortPreparer* m_danceSort = nullptr;
    std::unique_ptr<LibraryTabBodies> m_tabParts;
    std::set<LibraryTab> m_madeTabs;
};

} // namespace fc::screens
