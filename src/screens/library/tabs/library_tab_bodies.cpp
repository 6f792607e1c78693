/*
 * Builds the bodies of three library tabs and keeps them in step with the screen's state. Two of
 * them are stacks that keep their list and hold at most one detail page beside it, made when
 * something is opened and dropped when it closes. The make functions fill the members, and
 * update() then reads the screen and picks what each stack shows. Presses in the lists and pages
 * only change the open item on the screen; the stacks change in a later update().
 */
#include "screens/library/tabs/library_tab_bodies.h"

#include "screens/library/library_screen.h"
#include "screens/library/tabs/apple_music_playlists_list.h"
#include "screens/library/tabs/library_tabs_rules.h"
#include "screens/library/tabs/my_playlists_list.h"
#include "screens/library/tabs/synced_spotify_folders.h"
#include "screens/playlists/playlist_detail_view.h"
#include "screens/playlists/playlists_dialogs.h"
#include "screens/playlists/playlists_streaming.h"
#include "services/rest/api_client.h"
#include "ui/art/cover_pipeline.h"
#include "util/detached_task.h"

#include <QStackedWidget>
#include <QTimer>

namespace fc::screens {

// Only the reference is kept, so the screen must outlive this object.
LibraryTabBodies::LibraryTabBodies(LibraryScreen& screen)
    : m_screen(screen)
{
}

LibraryTabBodies::~LibraryTabBodies() = default;

std::optional<QString> LibraryTabBodies::httpBase() const
{
    // An empty server URL gives no base instead of one derived from an empty string.
    const QString& url = m_screen.inputs().playlists.serverUrl.value();
    return url.isEmpty() ? std::nullopt : std::optional(wsUrlToHttpBase(url));
}

QWidget* LibraryTabBodies::makeMyPlaylistsBody(QWidget* parent)
{
    auto* host = new QStackedWidget(parent);
    host->setObjectName(QStringLiteral("myPlaylistsBody"));
    // The actions are kept by the list and may run later, so each captures a guarded pointer and
    // does nothing once the screen is gone.
    QPointer<LibraryScreen> screen(&m_screen);
    MyPlaylistsList::Actions actions{
        .open = [screen](const std::string& id) {
            if (screen)
                screen->setOpenPlaylistId(id);
        },
        .create = [screen] {
            if (screen)
                startDetached(screen->createPlaylistFromLibraryHeader(), QStringLiteral("new playlist"));
        },
        .rename = [screen](const protocol::Ptr<protocol::Playlist>& playlist) {
            if (screen)
                startDetached(renamePlaylistDialog(screen, screen->inputs().playlistsApi, playlist), QStringLiteral("rename playlist"));
        },
        .remove = [screen](const protocol::Ptr<protocol::Playlist>& playlist) {
            if (screen)
                startDetached(deletePlaylistConfirm(screen, screen->inputs().playlistsApi, playlist), QStringLiteral("delete playlist"));
        }};
    m_myPlaylists = new MyPlaylistsList(std::move(actions), &m_screen.inputs().playlists.animations, host);
    host->addWidget(m_myPlaylists);
    // updateMyPlaylists() takes a set host as the sign that the body exists and then uses
    // m_myPlaylists unchecked, so both are set together here.
    m_playlistsHost = host;
    return host;
}

QWidget* LibraryTabBodies::makeSyncedBody(QWidget* parent)
{
    m_synced = m_screen.buildSyncedSpotifyFolders(parent);
    return m_synced;
}

QWidget* LibraryTabBodies::makeAppleMusicBody(QWidget* parent)
{
    auto* host = new QStackedWidget(parent);
    host->setObjectName(QStringLiteral("appleMusicBody"));
    const LibraryScreenInputs& in = m_screen.inputs();
    QPointer<LibraryScreen> screen(&m_screen);
    AppleMusicPlaylistsList::Actions actions{.open = [screen](const AppleMusicPlaylistSummary& summary) {
                                                 if (screen)
                                                     screen->setOpenAppleMusicPlaylist(summary);
                                             },
                                             .signIn = in.openAppleMusicPlayer};
    // The list follows the playlists and hidden ids itself, which is why updateAppleMusic() only
    // switches pages and never hands it data.
    m_appleMusic = new AppleMusicPlaylistsList(in.viewed.appleMusicPlaylists(), in.hiddenAppleMusicPlaylists, std::move(actions),
                                               &in.playlists.scheduler, in.covers, host);
    host->addWidget(m_appleMusic);
    m_appleHost = host;
    return host;
}

void LibraryTabBodies::update()
{
    updateMyPlaylists();
    // Folders are handed over only while their tab is the chosen one, so an update made on another
    // tab leaves them as they were.
    if (m_synced && m_screen.tab() == LibraryTab::spotify) {
        m_synced->setImportOffered(m_screen.showsOwnLibrary());
        m_synced->setLibrary(m_screen.library(), httpBase());
    }
    updateAppleMusic();
}

void LibraryTabBodies::updateMyPlaylists()
{
    if (!m_playlistsHost)
        return;
    // Take open id "p1" missing from the list. Not known, with the page of "p1" up: the page
    // stays. Not known, with no such page: the list shows and the id is kept, so the page opens
    // once "p1" arrives. Known: the list shows and the id is cleared on a later turn of the event
    // loop.
    const PlaylistList playlists = m_screen.inputs().viewed.watchPlaylistsForSelectedOwner();
    const bool known = m_screen.inputs().viewed.playlistsKnownForSelectedOwner();
    const std::optional<std::string> openId = m_screen.openPlaylistId();
    const protocol::Ptr<protocol::Playlist> open = playlistWithId(playlists, openId);
    if (openId && !open && !known && m_playlistDetail && m_playlistDetail->playlist().id() == *openId) {
        // The owner's list loads again: while it is empty it says nothing about the open playlist,
        // whose page stays as it is until the list is back.
        m_playlistsHost->setCurrentWidget(m_playlistDetail);
        return;
    }
    if (openId && !open && known) {
        // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
        // Deleted elsewhere (or another owner's): the list shows now, and the id goes after the frame.
        QTimer::singleShot(0, &m_screen, [screen = &m_screen, id = *openId] {
            // The state may have moved on before this runs: another playlist may be open, or this
            // one may be back in the list. Both are read afresh, and the id is cleared only if it
            // is still open and still missing. With m_screen as context object, Qt drops the call
            // if the screen is destroyed first.
            if (!screen->canUseRef() || screen->openPlaylistId() != id)
                return;
            const ViewedLibraries& viewed = screen->inputs().viewed;
            if (viewed.playlistsKnownForSelectedOwner() && !playlistWithId(viewed.watchPlaylistsForSelectedOwner(), id))
                screen->setOpenPlaylistId(std::nullopt);
        });
    }
    if (!open) {
        // removeWidget() leaves the page a child of the host, hence the hide. deleteLater() keeps
        // the object alive until control is back in the event loop, which matters when the page's
        // own close callback led here. The pointer is cleared by hand because a QPointer becomes
        // null only on the actual deletion, and until then an update would still find the old
        // page.
        if (m_playlistDetail) {
            m_playlistsHost->removeWidget(m_playlistDetail);
            m_playlistDetail->hide();
            m_playlistDetail->deleteLater();
            m_playlistDetail = nullptr;
        }
        // The list gets new data only while its tab is chosen, but the stack turns back to it in
        // either case.
        if (m_screen.tab() == LibraryTab::myPlaylists)
            m_myPlaylists->setPlaylists(playlists);
        m_playlistsHost->setCurrentWidget(m_myPlaylists);
        return;
    }
    if (m_playlistDetail && m_playlistDetail->playlist().id() == open->id()) {
        // Same id but another object means newer data for the same playlist: the page is kept and
        // given the new object. The same object needs no call.
        if (&m_playlistDetail->playlist() != open.get())
            m_playlistDetail->setPlaylist(open);
    } else {
        // The page belongs to another playlist. Its pointer needs no clearing here, as the new
        // page is assigned to it right below.
        if (m_playlistDetail) {
            m_playlistsHost->removeWidget(m_playlistDetail);
            m_playlistDetail->hide();
            m_playlistDetail->deleteLater();
        }
        QPointer<LibraryScreen> screen(&m_screen);
        // The close callback only clears the open id. The page itself is taken down by the branch
        // above for no open playlist, so closing and deletion elsewhere end the same way.
        m_playlistDetail = new PlaylistDetailView(
            m_screen.inputs().playlists, open,
            [screen] {
                if (screen)
                    screen->setOpenPlaylistId(std::nullopt);
            },
            m_playlistsHost);
        m_playlistDetail->setObjectName(QStringLiteral("playlist-detail-") + QString::fromStdString(open->id()));
        m_playlistsHost->addWidget(m_playlistDetail);
    }
    m_playlistsHost->setCurrentWidget(m_playlistDetail);
}

void LibraryTabBodies::updateAppleMusic()
{
    if (!m_appleHost)
        return;
    const std::optional<AppleMusicPlaylistSummary>& open = m_screen.openAppleMusicPlaylist();
    if (!open) {
        // The key goes together with the page, so that a key is kept only while a page stands for
        // it.
        if (m_appleMusicDetail) {
            m_appleHost->removeWidget(m_appleMusicDetail);
            m_appleMusicDetail->hide();
            m_appleMusicDetail->deleteLater();
            m_appleMusicDetail = nullptr;
            m_appleDetailKey.clear();
        }
        m_appleHost->setCurrentWidget(m_appleMusic);
        return;
    }
    const auto& state = m_screen.viewState();
    // An owner id is set only while another owner's library is viewed; one's own library, or no
    // view state, gives none.
    const std::optional<QString> ownerId =
        state && !state->isOwn ? std::optional(QString::fromStdString(state->ownerId)) : std::nullopt;
    // One page per playlist and owner: another of either is a page of its own.
    const QString key = QString::fromStdString(open->id) + QLatin1Char(':') + ownerId.value_or(QStringLiteral("self"));
    // Playlist "p1" in the own library has the key "p1:self", and the same playlist viewed at
    // owner "u7" has "p1:u7", so changing the owner replaces the page even though the playlist id
    // is equal. With an equal key the page is left as it is.
    if (!m_appleMusicDetail || key != m_appleDetailKey) {
        if (m_appleMusicDetail) {
            m_appleHost->removeWidget(m_appleMusicDetail);
            m_appleMusicDetail->hide();
            m_appleMusicDetail->deleteLater();
        }
        QPointer<LibraryScreen> screen(&m_screen);
        m_appleMusicDetail = new AppleMusicPlaylistDetailView(
            m_screen.inputs().playlists, *open,
            [screen] {
                if (screen)
                    screen->setOpenAppleMusicPlaylist(std::nullopt);
            },
            ownerId, m_appleHost);
        m_appleDetailKey = key;
        m_appleHost->addWidget(m_appleMusicDetail);
    }
    m_appleHost->setCurrentWidget(m_appleMusicDetail);
}

} // namespace fc::screens
