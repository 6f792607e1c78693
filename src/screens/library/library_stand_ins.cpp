/*
 * Builds the library screen's content column once and afterwards brings it in line with the
 * screen's state. build() lays out the bars, a divider and a stack with one page per tab; update()
 * refreshes the bars, turns the stack to the screen's tab, then updates the browse and playlist
 * pages. The tab, folder, viewed library and open playlist stay with the screen: they are read
 * afresh on each update, and of these just the open playlist is written back. The folder view and
 * the playlists page are made on demand, once there is a library to show.
 */
#include "screens/library/library_stand_ins.h"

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
#include "screens/playlists/playlist_detail_view.h"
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

// The enum's value serves as the page index, so build() has to add the pages in the enum's order:
// library 0, myPlaylists 1, spotify 2, appleMusic 3. A tab inserted in the enum without its page
// at the same place would show the wrong body.
int tabIndex(LibraryTab tab)
{
    return static_cast<int>(tab);
}

} // namespace

LibraryStandIns::LibraryStandIns(LibraryScreen& screen)
    : m_screen(screen)
{
}

LibraryStandIns::~LibraryStandIns() = default;

QWidget* LibraryStandIns::build(QWidget* parent)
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
    auto* libraryColumn = new QVBoxLayout(libraryPage);
    libraryColumn->setContentsMargins(0, 0, 0, 0);
    libraryColumn->setSpacing(0);
    m_switcher = new FolderSwitcher(libraryPage);
    libraryColumn->addWidget(m_switcher, 1);
    std::function<void()> rooms;
    // An embedded screen hands the notice an empty function. Otherwise the action pops the
    // screen's own route, and just while that route is on top, so a call that comes when another
    // page covers the screen, or after the screen is gone, does nothing.
    if (!m_screen.embedded()) {
        rooms = [screen = QPointer<LibraryScreen>(&m_screen)] {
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
    // My playlists: the own playlists (made when the own library shows), or a member's stand-in.
    auto* playlistsHost = new QWidget(m_tabBodies);
    auto* playlistsColumn = new QVBoxLayout(playlistsHost);
    playlistsColumn->setContentsMargins(0, 0, 0, 0);
    // The host starts empty; updatePlaylists() fills it once it is known whose library shows.
    m_playlistsHost = playlistsHost;
    m_tabBodies->addWidget(playlistsHost);
    m_tabBodies->addWidget(slotStandIn(LibraryTexts::syncedStandIn(), m_tabBodies));
    m_tabBodies->addWidget(slotStandIn(LibraryTexts::appleMusicStandIn(), m_tabBodies));
    column->addWidget(m_tabBodies, 1);
    return content;
}

// Does nothing before build(). Both bodies are updated whichever tab shows, so a page is already
// current when its tab is chosen.
void LibraryStandIns::update()
{
    if (!m_content)
        return;
    m_bars->refresh();
    m_tabBodies->setCurrentIndex(tabIndex(m_screen.tab()));
    updateBrowse();
    updatePlaylists();
}

void LibraryStandIns::updateBrowse()
{
    // Set before the state is checked, so the note follows the room even while no library can be
    // shown. Without a state the last view and its key stay as they are.
    m_noRoom->setVisible(!m_screen.inRoom());
    const auto& state = m_screen.viewState();
    if (!state)
        return;
    // Another owner or folder switches the whole column with the zoom; anything else (a rename, a
    // new order, a selection) redraws the view in place.
    const QString key = libraryViewKey(state->ownerId, m_screen.folderId());
    const bool newFolder = key != m_viewKey;
    if (!newFolder && m_browse) {
        m_browse->refresh();
        return;
    }
    // No zoom for the first view, which has no earlier key to come from, nor for a view made again
    // under an unchanged key.
    const bool animate = newFolder && m_viewKey.has_value();
    m_viewKey = key;
    LibraryBrowseView* view = makeBrowseView();
    m_browse = view;
    m_switcher->switchTo(view, m_screen.scaleAlignment(), animate);
}

LibraryBrowseView* LibraryStandIns::makeBrowseView()
{
    const LibraryScreenInputs& in = m_screen.inputs();
    // The screen's own cover pipeline is used when it has one, else the shared one. The server URL
    // goes in as a pointer into the screen's inputs, not as a copy, so those inputs must outlive
    // the view.
    LibraryBrowseViewInputs inputs{.scheduler = in.playlists.scheduler,
                                   .animations = in.playlists.animations,
                                   .covers = in.covers ? *in.covers : ui::CoverImagePipeline::shared(),
                                   .clock = in.actions.clock,
                                   .tileSize = in.tileSize,
                                   .rowDensity = in.rowDensity,
                                   .serverUrl = &in.playlists.serverUrl};
    inputs.sortIntoDances = [screen = QPointer<LibraryScreen>(&m_screen)](const QList<DanceSortSuggestion>& suggestions) {
        if (screen)
            startDetached(sortIntoDances(*screen, suggestions), QStringLiteral("dance sort"));
    };
    // The upload is offered disabled until its picker is wired here.
    return new LibraryBrowseView(m_screen, std::move(inputs));
}

void LibraryStandIns::updatePlaylists()
{
    const auto& state = m_screen.viewState();
    const bool own = state && state->isOwn;
    QWidget* host = m_playlistsHost;
    if (own && !m_playlistsPage) {
        delete m_memberPlaylists;
        // A copy, so clearing the import here leaves the screen's services untouched.
        PlaylistServices services = m_screen.inputs().playlists;
        // The toolbar offers the import; the list does not repeat it.
        services.importFromLink = {};
        auto* page = new PlaylistsPage(services, {}, host);
        host->layout()->addWidget(page);
        // The way back from page to screen: what the user opens in the page is recorded there, an
        // empty id as no open playlist. Without it the next update would undo the user's choice.
        page->setOnOpenChanged([screen = QPointer<LibraryScreen>(&m_screen)](const std::string& id) {
            if (screen)
                screen->setOpenPlaylistId(id.empty() ? std::nullopt : std::optional(id));
        });
        m_playlistsPage = page;
    } else if (!own && state && !m_memberPlaylists) {
        delete m_playlistsPage;
        QWidget* standIn = slotStandIn(LibraryTexts::memberPlaylistsStandIn(), host);
        host->layout()->addWidget(standIn);
        m_memberPlaylists = standIn;
    }
    if (!m_playlistsPage)
        return;
    const std::optional<std::string>& open = m_screen.openPlaylistId();
    // The page is told to change just where it differs from the screen; a detail already showing
    // the wanted id is left alone, so repeated updates do not open it again.
    if (!open) {
        if (m_playlistsPage->detail())
            m_playlistsPage->showList();
    } else if (!m_playlistsPage->detail() || m_playlistsPage->detail()->playlist().id() != *open) {
        m_playlistsPage->openPlaylist(*open);
        if (!m_playlistsPage->detail())
            m_screen.setOpenPlaylistId(std::nullopt); // gone meanwhile: the list again
    }
}

} // namespace fc::screens
