// The screen's search state: the field's text, the narrow search opened and closed, Ctrl+K's focus,
// and whether the library search is active for the room's bar.
#include "screens/library/library_screen.h"

namespace fc::screens {

void LibraryScreen::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    build();
}

void LibraryScreen::clearSearch()
{
    emit searchFocusReleased();
    m_searchText.clear();
    if (m_searchOpen && canUseRef())
        m_searchOpen = false;
    build();
}

void LibraryScreen::toggleSearch()
{
    if (!m_searchOpen && searchQuery().isEmpty()) {
        m_searchOpen = true;
        build();
        emit searchFocusRequested();
        return;
    }
    clearSearch();
}

void LibraryScreen::focusSearch()
{
    m_selection.exit();
    m_tab = LibraryTab::library;
    m_searchOpen = true;
    build();
    emit searchFocusRequested();
}

void LibraryScreen::publishSearchActive(bool active)
{
    m_publishedSearchActive = active;
}

} // namespace fc::screens
