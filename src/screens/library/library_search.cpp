// The screen's search state: the field's text, the search opened and closed, Ctrl+K's focus, and
// whether the library search is active for the room's narrow bar.
#include "screens/library/library_screen.h"

#include "screens/library/search/library_search_rules.h"

#include <QEvent>
#include <QTimer>

namespace fc::screens {

namespace {

// Republishes the search flag when the content column crosses the narrow width.
class SearchWidthWatch final : public QObject {
public:
    SearchWidthWatch(LibraryScreen& screen, QWidget* content)
        : QObject(&screen)
        , m_screen(screen)
    {
        content->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_screen.updateSearchActive();
        return false;
    }

private:
    LibraryScreen& m_screen;
};

constexpr int kNarrowSearchWidth = 720;

} // namespace

void LibraryScreen::followSearchSignals()
{
    connect(&m_in.searchFocus, &StateHolder::changed, this, &LibraryScreen::focusSearch);
}

void LibraryScreen::followContentWidth()
{
    new SearchWidthWatch(*this, m_content);
}

void LibraryScreen::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    build();
}

bool LibraryScreen::showsSearchResults() const
{
    return m_tab == LibraryTab::library && !searchQuery().isEmpty() && !m_selection.active();
}

void LibraryScreen::clearSearch()
{
    emit searchFocusReleased();
    bool changed = false;
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        changed = true;
    }
    if (m_searchOpen) {
        m_searchOpen = false;
        changed = true;
    }
    if (changed)
        build();
}

void LibraryScreen::toggleSearch()
{
    if (!m_searchOpen && searchQuery().isEmpty()) {
        m_searchOpen = true;
        build();
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        // The field exists once the frame is built.
        QTimer::singleShot(0, this, [this] {
            if (canUseRef())
                requestSearchFocus();
        });
        return;
    }
    clearSearch();
}

void LibraryScreen::focusSearch()
{
    // A screen taken off its window keeps its selection and tab; it searches when it comes back
    // only if the request is still fresh then.
    if (!canUseRef())
        return;
    m_selection.exit();
    m_tab = LibraryTab::library;
    m_searchOpen = true;
    build();
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    QTimer::singleShot(0, this, [this] {
        if (canUseRef())
            requestSearchFocus();
    });
}

void LibraryScreen::openSearchResultFolder(const std::optional<std::string>& folderId)
{
    clearSearch();
    m_folderId = folderId;
    m_openOrigin.reset();
    build();
}

void LibraryScreen::publishSearchActive(bool active)
{
    if (m_publishedSearchActive == active)
        return;
    m_publishedSearchActive = active;
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // After the frame, and only while the screen can act; the holder remembers this screen as the
    // one that set it, so only this screen's release can turn it off.
    QTimer::singleShot(0, this, [this, active] {
        if (!canUseRef())
            return;
        if (!m_searchActive)
            m_searchActive = &m_in.searchActive;
        m_searchActive->set(active, this);
    });
}

void LibraryScreen::updateSearchActive()
{
    if (m_tab != LibraryTab::library) {
        publishSearchActive(false);
        return;
    }
    const bool narrow = m_content && m_content->width() < kNarrowSearchWidth;
    publishSearchActive(search::librarySearchActiveFor(narrow, m_selection.active(), m_searchOpen, m_searchText));
}

} // namespace fc::screens
