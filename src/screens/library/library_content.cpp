/*
 * Assembles the library screen's contents and brings them up to date with its state. build() makes
 * the frame once: the bars above a stack with a page per tab, where the Library page holds the
 * folder switcher and the note. update() then reads the tab, search, room and folder from the
 * screen and adjusts the parts; it does nothing before build(). Tab bodies and search results are
 * made when first needed and kept, while a browse view is made anew for another owner or folder.
 * Callbacks handed out hold the screen weakly, as they may be called after it is gone.
 */
#include "screens/library/library_content.h"

#include "l10n/app_localizations.h"
#include "l10n/import_texts.h"
#include "l10n/library_texts.h"
#include "screens/home/room_slots.h"
#include "screens/library/bars/library_top_bars.h"
#include "screens/home/room_view_inputs.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/dialogs/library_maintenance_dialogs.h"
#include "screens/library/library_chrome.h"
#include "screens/library/library_screen.h"
#include "screens/library/library_uploads.h"
#include "screens/library/search/inline_search_results.h"
#include "screens/library/search/search_texts_preparer.h"
#include "screens/library/tabs/library_tab_bodies.h"
#include "services/rest/api_client.h"
#include "ui/art/cover_pipeline.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/route_stack.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::LibraryTexts;

namespace {

// The enum's values double as page indexes in the stack, so its order and the order in which
// build() adds pages must agree.
int tabIndex(LibraryTab tab)
{
    return static_cast<int>(tab);
}

} // namespace

LibraryContent::LibraryContent(LibraryScreen& screen)
    : m_screen(screen)
    , m_searchTexts(new search::SearchTextsPreparer(&screen))
    , m_danceSort(new DanceSortPreparer(&screen))
    , m_tabParts(std::make_unique<LibraryTabBodies>(screen))
{
}

LibraryContent::~LibraryContent() = default;

QWidget* LibraryContent::build(QWidget* parent)
{
    auto* content = new QWidget(parent);
    content->setObjectName(QStringLiteral("libraryContent"));
    m_content = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The toolbar (or the selection bar) and, on the Library tab, the navigation header.
    m_bars = new LibraryTopBars(m_screen, content);
    column->addWidget(m_bars);

    column->addWidget(dividerLine(ui::themeOf(content).colors.outlineVariant, false, content));

    m_tabBodies = new QStackedWidget(content);
    m_tabBodies->setObjectName(QStringLiteral("libraryTabBodies"));
    // Library: the open folder inside the zoom, and the note outside a room.
    auto* libraryPage = new QWidget(m_tabBodies);
    m_libraryPage = libraryPage;
    auto* libraryColumn = new QVBoxLayout(libraryPage);
    libraryColumn->setContentsMargins(0, 0, 0, 0);
    libraryColumn->setSpacing(0);
    // The switcher starts empty; updateBrowse() puts the first view into it. It is made before the
    // drop area because that one wraps it.
    m_switcher = new FolderSwitcher(libraryPage);
    // The whole browse area takes files from the desktop; the upload and busy chips stand over it.
    m_dropArea = m_screen.uploads().wrapBrowseArea(m_switcher, [this] { return m_browse.data(); }, libraryPage);
    libraryColumn->addWidget(m_dropArea, 1);
    std::function<void()> rooms;
    // An embedded screen is no page of its own to leave, so `rooms` stays empty and the note has
    // no button.
    if (!m_screen.embedded()) {
        rooms = [screen = QPointer<LibraryScreen>(&m_screen)] {
            // Pops only while this screen is the top page; with another page above it, maybePop()
            // would act on that one.
            if (ui::RouteStack* stack = screen ? ui::RouteStack::of(screen) : nullptr;
                stack && stack->top() && stack->top()->page() == screen)
                stack->maybePop();
        };
    }
    auto* noRoom = new NoRoomQueueNotice(std::move(rooms), libraryPage);
    auto* noRoomBox = new QWidget(libraryPage);
    auto* noRoomLine = new QVBoxLayout(noRoomBox);
    noRoomLine->setContentsMargins(12, 8, 12, 12);
    noRoomLine->addWidget(noRoom);
    m_noRoom = noRoomBox;
    libraryColumn->addWidget(noRoomBox);
    m_tabBodies->addWidget(libraryPage);
    // My playlists, Synced and Apple Music: each made the first time its tab shows (the screen
    // is made anew whenever the window changes class), an empty page in its place until then.
    for (const LibraryTab tab : {LibraryTab::myPlaylists, LibraryTab::spotify, LibraryTab::appleMusic}) {
        // The Library page was added first, at 0, so the three placeholders must land on 1, 2 and
        // 3, in the enum's order.
        Q_ASSERT(tabIndex(tab) == m_tabBodies->count());
        m_tabBodies->addWidget(new QWidget(m_tabBodies));
    }
    column->addWidget(m_tabBodies, 1);
    return content;
}

void LibraryContent::update()
{
    if (!m_content)
        return;
    m_bars->refresh();
    // The body must replace its placeholder before the stack turns to that page, or the empty page
    // would show.
    makeTabBody(m_screen.tab());
    m_tabBodies->setCurrentIndex(tabIndex(m_screen.tab()));
    // Search goes before browse because it shows or hides the switcher, and a hidden switcher
    // changes views without the zoom. A folder opened from the results thus finds the switcher
    // shown again.
    updateSearch();
    updateBrowse();
    updatePlaylists();
}

void LibraryContent::makeTabBody(LibraryTab tab)
{
    // The Library page comes from build(), and a body already made is kept, so repeated updates
    // cost nothing here.
    if (tab == LibraryTab::library || m_madeTabs.contains(tab))
        return;
    m_madeTabs.insert(tab);
    QWidget* body = tab == LibraryTab::myPlaylists ? m_tabParts->makeMyPlaylistsBody(m_tabBodies)
                    : tab == LibraryTab::spotify   ? m_tabParts->makeSyncedBody(m_tabBodies)
                                                   : m_tabParts->makeAppleMusicBody(m_tabBodies);
    const int index = tabIndex(tab);
    // Fetched before the insertion, which moves the placeholder up by one. For page 2, the body
    // takes 2, the placeholder goes to 3 and the last page to 4; removing the placeholder brings
    // the last page back to 3.
    QWidget* placeholder = m_tabBodies->widget(index);
    m_tabBodies->insertWidget(index, body);
    m_tabBodies->removeWidget(placeholder);
    // removeWidget() takes a page out of the stack but does not delete it.
    delete placeholder;
}

void LibraryContent::updateSearch()
{
    const bool searching = m_screen.showsSearchResults();
    // The texts of the value shown are made ahead of the first keystroke, off the UI thread.
    if (m_screen.tab() == LibraryTab::library)
        m_searchTexts->prepare(m_screen.library());
    // Made at the first search and afterwards only shown or hidden.
    if (searching && !m_search) {
        const LibraryScreenInputs& in = m_screen.inputs();
        auto* results = new InlineSearchResults(in.covers ? *in.covers : ui::CoverImagePipeline::shared(), *m_searchTexts, m_libraryPage);
        // Placed above the drop area with the same stretch; as one of the two is hidden, the other
        // gets the space. The cast relies on the box layout that build() gave the page.
        static_cast<QBoxLayout*>(m_libraryPage->layout())->insertWidget(0, results, 1);
        m_search = results;
    }
    if (m_search) {
        if (searching) {
            const QString serverUrl = m_screen.inputs().playlists.serverUrl.value();
            InlineSearchActions actions{.openFolder =
                                            [screen = QPointer<LibraryScreen>(&m_screen)](const std::optional<std::string>& folderId) {
                                                if (screen)
                                                    screen->openSearchResultFolder(folderId);
                                            },
                                        .addToQueue = {}};
            // Outside a room the action stays empty. The actions are rebuilt at each update during
            // a search, so joining or leaving a room takes effect then.
            if (m_screen.inRoom()) {
                actions.addToQueue = [screen = QPointer<LibraryScreen>(&m_screen)](const protocol::Ptr<protocol::Track>& song) {
                    if (screen)
                        screen->addToQueue(song);
                };
            }
            m_search->showSearch(m_screen.library(), m_screen.searchQuery(),
                                 serverUrl.isEmpty() ? std::nullopt : std::optional(wsUrlToHttpBase(serverUrl)), std::move(actions));
        }
        // Hidden rather than deleted when the search ends.
        m_search->setVisible(searching);
    }
    m_switcher->setVisible(!searching);
    // The browse view stays alive behind the results, so ending a search shows it again without
    // building a new one.
    m_dropArea->setVisible(!searching);
}

void LibraryContent::updateBrowse()
{
    const bool searching = m_screen.showsSearchResults();
    // Set before the early return below, so the note follows the room and the search even without
    // a view state.
    m_noRoom->setVisible(!m_screen.inRoom() && !searching);
    const auto& state = m_screen.viewState();
    if (!state)
        return;
    // Another owner or folder switches the whole column with the zoom; anything else (a rename, a
    // new order, a selection) redraws the view in place, and waits while the search hides it.
    const QString key = libraryViewKey(state->ownerId, m_screen.folderId());
    // On the first call m_viewKey is empty, which compares unequal to a key, so the first view
    // counts as new.
    const bool newFolder = key != m_viewKey;
    // The same key with the view gone falls through and builds a new one, without a zoom.
    if (!newFolder && m_browse) {
        // A refresh left out during a search is made up for by the first update after it ends.
        if (!searching)
            m_browse->refresh();
        return;
    }
    // Taken before m_viewKey is overwritten. The first view has no earlier folder to zoom from, so
    // it appears at once.
    const bool animate = newFolder && m_viewKey.has_value();
    m_viewKey = key;
    // A folder opened from the column (a click, Return or an assistive press on its row) keeps the
    // keyboard in the column: the opened folder's first item takes the focus.
    const QWidget* focused = m_screen.window()->focusWidget(); // the window's, active or not
    // Has to be worked out before the switch, which moves the focus and disposes of the old view.
    const bool focusFollows = m_browse && focused && (focused == m_browse || m_browse->isAncestorOf(focused));
    LibraryBrowseView* view = makeBrowseView();
    m_browse = view;
    m_switcher->switchTo(view, m_screen.scaleAlignment(), animate);
    // switchTo() gave the focus to the view as a whole; this passes it on to the first item.
    if (focusFollows)
        view->focusFirst();
}

// The view gets no parent here; FolderSwitcher::switchTo() adopts it.
LibraryBrowseView* LibraryContent::makeBrowseView()
{
    const LibraryScreenInputs& in = m_screen.inputs();
    // The server address is passed as a pointer to the input, not as its present text. Without a
    // cover pipeline of its own the screen uses the shared one.
    LibraryBrowseViewInputs inputs{.scheduler = in.playlists.scheduler,
                                   .animations = in.playlists.animations,
                                   .covers = in.covers ? *in.covers : ui::CoverImagePipeline::shared(),
                                   .clock = in.actions.clock,
                                   .tileSize = in.tileSize,
                                   .rowDensity = in.rowDensity,
                                   .serverUrl = &in.playlists.serverUrl,
                                   .danceSort = m_danceSort};
    inputs.sortIntoDances = [screen = QPointer<LibraryScreen>(&m_screen)](const QList<DanceSortSuggestion>& suggestions) {
        // The task runs on after this call returns. It takes the list by value, so it does not
        // depend on the view's copy, which may go with the view.
        if (screen)
            startDetached(sortIntoDances(*screen, suggestions), QStringLiteral("dance sort"));
    };
    inputs.folderMenu = [screen = QPointer<LibraryScreen>(&m_screen)](const protocol::Ptr<protocol::Folder>& folder, const QRectF& anchor,
                                                                      QWidget* from, std::function<std::optional<QRectF>()> rect) {
        if (screen)
            screen->showFolderMenu(folder, anchor, from, std::move(rect));
    };
    inputs.trackMenu = [screen = QPointer<LibraryScreen>(&m_screen)](const protocol::Ptr<protocol::Track>& song, const QRectF& anchor,
                                                                     QWidget* from, std::function<void()> queued) {
        if (screen)
            screen->showTrackMenu(song, anchor, from, std::move(queued));
    };
    inputs.pickAndUpload = [screen = QPointer<LibraryScreen>(&m_screen)] {
        if (screen)
            startDetached(screen->uploads().pickAndUpload(), QStringLiteral("pick and upload"));
    };
    inputs.phantomIndex = [screen = QPointer<LibraryScreen>(&m_screen)](int count) {
        // Without a screen there is no phantom position to report, which reads the same as no
        // upload placing one.
        return screen ? screen->uploads().libPhantomIndex(count) : std::nullopt;
    };
    return new LibraryBrowseView(m_screen, std::move(inputs));
}

void LibraryContent::updatePlaylists()
{
    // Called whichever tab shows, so the tab bodies also hear of changes while they are in the
    // background.
    m_tabParts->update();
}

} // namespace fc::screens
