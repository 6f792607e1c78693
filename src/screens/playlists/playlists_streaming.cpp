/*
 * Shows a streaming service's playlist, plays it into the room, draws random songs from it and
 * imports single songs into the queue. The view works through a catalog object that knows the
 * service. One variant, m_detail, holds the state: loading, a failure text or the loaded playlist;
 * a load sets it and showDetail rebuilds the content from it. The action buttons are rebuilt
 * separately, because they also depend on the room and on a running play. Work that waits runs in
 * detached coroutines, which check a QPointer before they touch the view again.
 */
#include "screens/playlists/playlists_streaming.h"

#include "actions/library_actions.h"
#include "actions/queue_placement.h"
#include "l10n/app_localizations.h"
#include "screens/playlists/playlist_parts.h"
#include "services/rest/api_client.h"
#include "services/rest/humanize_error.h"
#include "ui/components/icons.h"
#include "ui/components/loading/skeleton_list.h"
#include "ui/components/theme_scope.h"
#include "ui/library/random_song_button.h"
#include "ui/overlays/notices.h"
#include "ui/theme/brand.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {


// One song of a streaming playlist: cover with the service's dot, title, and under it the artist and
// length when the artist is known. A tap imports the song.
class StreamingSongRow final : public QWidget {
public:
    StreamingSongRow(const StreamingSong& song, quint32 serviceColor, const QString& httpBase, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("streamingSongRow"));
        setAccessibleName(song.title);
        // The row takes the focus from the Tab key but not from a click.
        setFocusPolicy(Qt::TabFocus);
        // Makes Qt repaint the row when the pointer enters or leaves, which a highlight drawn in
        // paintEvent needs in order to follow it.
        setAttribute(Qt::WA_Hover);
        setMinimumHeight(60);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, 16, 6);
        row->setSpacing(12);
        row->addWidget(makeSourceCover(song.title, song.coverUrl, httpBase, serviceColor, this));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // This stretch and the one after the texts centre them vertically, so a song without a
        // details line has its title in the middle of the row.
        texts->addStretch(1);
        auto* title = new ui::ElidedLabel(song.title, this);
        const ui::AppTheme& theme = ui::themeOf(parent);
        styleText(title, theme.text.bodyLarge, theme.colors.onSurface);
        texts->addWidget(title);
        const QString details = streamingSongDetails(song);
        if (!details.isEmpty()) {
            auto* line = new ui::ElidedLabel(details, this);
            line->setObjectName(QStringLiteral("streamingSongDetails"));
            ui::TextStyle style = theme.text.bodySmall;
            // Digits of equal width keep the lengths in the rows looking even.
            style.tabularFigures = true;
            styleText(line, style, theme.colors.onSurfaceVariant);
            texts->addWidget(line);
        }
        texts->addStretch(1);
        row->addLayout(texts, 1);
    }

protected:
    // Acts on the release, and only inside the row, so a press that is dragged off the row imports
    // nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()))
            m_onTap();
    }
    // Keys that do not activate go on to QWidget, so the surrounding widgets can still handle
    // them.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (isActivateKey(event))
            m_onTap();
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override { paintRowHighlight(this); }

private:
    std::function<void()> m_onTap;
};

} // namespace

QString AppleMusicCatalog::serviceName() const
{
    return AppLocalizations::appleMusicName();
}

quint32 AppleMusicCatalog::serviceColor() const
{
    return ui::kAppleMusicVisual.argb;
}

// The catalog's own members are read before the wait and only locals after it, because the view
// that owns the catalog may be destroyed meanwhile. `api` is taken by value and so keeps the
// service alive.
QCoro::Task<StreamingPlaylist> AppleMusicCatalog::fetch(std::shared_ptr<PlaylistsApi> api, std::optional<QString> ownerId,
                                                        std::optional<QString> roomId) const
{
    const QString id = QString::fromStdString(m_summary.id);
    const AppleMusicPlaylistDetail detail = co_await api->fetchAppleMusicPlaylist(id, ownerId, roomId);
    co_return appleMusicPlaylistOf(detail);
}

// Here too the id is copied out before the wait. The owner comes first in this call, whereas
// fetchAppleMusicPlaylist takes the id first.
QCoro::Task<PlaylistPlayResult> AppleMusicCatalog::playInRoom(std::shared_ptr<PlaylistsApi> api, std::optional<QString> ownerId,
                                                              QString roomId) const
{
    const QString id = QString::fromStdString(m_summary.id);
    co_return co_await api->playAppleMusicPlaylistInRoom(ownerId, id, roomId);
}

StreamingPlaylistDetailView::StreamingPlaylistDetailView(PlaylistServices services, std::unique_ptr<StreamingCatalog> catalog,
                                                         std::optional<QString> ownerId, std::function<void()> back, QWidget* parent)
    : QWidget(parent)
    , m_in(services)
    , m_catalog(std::move(catalog))
    , m_ownerId(std::move(ownerId))
    , m_back(std::move(back))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Only entering or leaving a room rebuilds the buttons. A change within the room, or from one
    // room to another, leaves them as they are, since their handlers read the room at the click.
    // While loading or after a failure there are no such buttons to rebuild.
    connect(&m_in.room, &StateHolder::changed, this, [this] {
        if ((m_in.room.value() != nullptr) != m_inRoom && std::holds_alternative<StreamingPlaylist>(m_detail))
            rebuildActions();
    });
    // Comes last because loading uses the catalog, the owner and m_column.
    load();
}

// m_alive is shared with the random song step started by addRandom, which can outlast the view;
// clearing it tells that step the view is gone.
StreamingPlaylistDetailView::~StreamingPlaylistDetailView()
{
    *m_alive = false;
}

// Shows the skeleton first and then starts a load under a new number. After a first load with
// number 1, "Try again" starts number 2, and only a result carrying 2 is accepted from then on.
void StreamingPlaylistDetailView::load()
{
    m_detail = std::monostate{};
    showDetail();
    startDetached(runLoad(++m_generation), QStringLiteral("streaming playlist load"));
}

// Ends with either a playlist or a failure text in `result`. Without a service nothing is awaited,
// so the "not signed in" text replaces the skeleton straight away.
QCoro::Task<void> StreamingPlaylistDetailView::runLoad(std::uint64_t generation)
{
    QPointer<StreamingPlaylistDetailView> self(this);
    const std::shared_ptr<PlaylistsApi> api = m_in.playlistsApi.value();
    Detail result;
    if (!api) {
        result = AppLocalizations::streamingNotSignedIn();
    } else {
        // A member's playlist is read inside the room it is shared in; the own needs no room.
        std::optional<QString> roomId;
        // A member's playlist opened outside a room is still requested, with no room id.
        if (m_ownerId) {
            if (const auto room = m_in.room.value())
                roomId = QString::fromStdString(room->id());
        }
        try {
            result = co_await m_catalog->fetch(api, m_ownerId, roomId);
        } catch (...) {
            result = humanizeError(std::current_exception());
        }
    }
    // The pointer is tested first, since the number is a member of the view. A result that comes
    // after the view is gone, or after a newer load has begun, is dropped.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_detail = std::move(result);
    self->showDetail();
}

// Builds the content anew for the state in m_detail. The old content is deleted later, not at
// once, because "Try again" sits inside it and its click leads here through load.
void StreamingPlaylistDetailView::showDetail()
{
    if (m_content)
        m_content->deleteLater();
    // Both pointers refer to widgets inside the old content. Cleared, they keep rebuildActions and
    // playInRoom from using them while the skeleton shows.
    m_header = nullptr;
    m_play = nullptr;
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_column->addWidget(m_content, 1);

    if (std::holds_alternative<std::monostate>(m_detail)) {
        auto* skeleton = new ui::SkeletonList(8, {16, 16, 16, 0}, m_content);
        skeleton->setObjectName(QStringLiteral("streamingSkeleton"));
        column->addWidget(skeleton, 1);
        return;
    }
    if (const QString* failure = std::get_if<QString>(&m_detail)) {
        auto* retry = new QPushButton(ui::glyphIcon(ui::icons::kRefresh, 18, ui::themeOf(this).accent.accentText),
                                      AppLocalizations::streamingTryAgain(), m_content);
        retry->setObjectName(QStringLiteral("streamingTryAgain"));
        retry->setAccessibleName(AppLocalizations::streamingTryAgain());
        retry->setProperty("variant", QStringLiteral("outlined"));
        connect(retry, &QPushButton::clicked, this, [this] { load(); });
        // The loaded name is not available after a failure, so the title comes from the summary
        // with which the page was opened.
        m_header = new PlaylistDetailHeader({.title = m_catalog->summaryName(),
                                             .subtitle = m_catalog->serviceName(),
                                             .actions = retry,
                                             .rename = {},
                                             .back = m_back},
                                            m_content);
        column->addWidget(m_header);
        column->addWidget(makeDivider(m_content));
        column->addWidget(makeCentredMessage(AppLocalizations::streamingLoadFailed(m_catalog->serviceName(), *failure), m_content,
                                             ui::themeOf(this).colors.error),
                          1);
        return;
    }
    const StreamingPlaylist& playlist = std::get<StreamingPlaylist>(m_detail);
    // The header starts without actions; rebuildActions at the end of this method puts them in.
    m_header = new PlaylistDetailHeader({.title = playlist.name,
                                         .subtitle = streamingSubtitle(playlist.songs.size(), playlist.skipped, m_catalog->serviceName()),
                                         .actions = nullptr,
                                         .rename = {},
                                         .back = m_back},
                                        m_content);
    column->addWidget(m_header);
    column->addWidget(makeDivider(m_content));
    if (playlist.songs.empty()) {
        column->addWidget(makeCentredMessage(AppLocalizations::streamingPlaylistIsEmpty(m_catalog->serviceName()), m_content), 1);
    } else {
        auto* scroll = new QScrollArea(m_content);
        scroll->setObjectName(QStringLiteral("streamingSongs"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* body = new QWidget(scroll);
        auto* rows = new QVBoxLayout(body);
        rows->setContentsMargins(0, 4, 0, 8);
        rows->setSpacing(0);
        const QString httpBase = wsUrlToHttpBase(m_in.serverUrl.value());
        for (const StreamingSong& song : playlist.songs) {
            // The address is copied into the handler, so the row does not depend on the song it
            // was built from.
            rows->addWidget(new StreamingSongRow(song, m_catalog->serviceColor(), httpBase,
                                                 [this, address = song.address] { enqueueStreamingTrack(address); }, body));
        }
        rows->addStretch(1);
        scroll->setWidget(body);
        column->addWidget(scroll, 1);
    }
    rebuildActions();
}

// Does nothing unless a playlist is loaded and its header exists. "Play in room" is always shown
// but enabled only in a room, with songs and with no play running; the random button appears only
// in a room and with songs. For an empty playlist in a room this gives a disabled play button
// alone.
void StreamingPlaylistDetailView::rebuildActions()
{
    const auto* playlist = std::get_if<StreamingPlaylist>(&m_detail);
    if (!playlist || !m_header)
        return;
    // Remembers the state the buttons were built for; the room listener compares against it to
    // decide whether to build them again.
    m_inRoom = m_in.room.value() != nullptr;
    const bool hasSongs = !playlist->songs.empty();
    QList<QWidget*> widgets;
    if (m_inRoom && hasSongs) {
        // The handlers fetch the songs from m_detail at the click and do not capture the local
        // `playlist` pointer.
        widgets << new ui::RandomSongButton({.onPlayNext = [this] { addRandom(std::get<StreamingPlaylist>(m_detail).songs, true); },
                                             .onAddToQueue = [this] { addRandom(std::get<StreamingPlaylist>(m_detail).songs, false); },
                                             .sourceName = playlist->name});
    }
    m_play = makePlayInRoomButton(m_inRoom, m_header);
    m_play->setEnabled(m_inRoom && !m_busy && hasSongs);
    connect(m_play, &QPushButton::clicked, this, [this] { playInRoom(); });
    widgets << m_play;
    m_header->setActions(makeActionsRow(widgets, m_header));
}

void StreamingPlaylistDetailView::playInRoom()
{
    const std::shared_ptr<PlaylistsApi> api = m_in.playlistsApi.value();
    const protocol::Ptr<protocol::Room> room = m_in.room.value();
    if (!api || !room)
        return;
    // The lambda captures nothing and takes everything as parameters. Parameters are copied into
    // the coroutine's frame, while captures would stay in the closure, which is destroyed when
    // playInRoom returns, before the request is done.
    auto play = [](QPointer<StreamingPlaylistDetailView> self, std::shared_ptr<PlaylistsApi> service, QString roomId) -> QCoro::Task<void> {
        // m_busy holds the button down for the whole request: if the room changes meanwhile and
        // the buttons are rebuilt, the new play button is disabled too.
        self->m_busy = true;
        if (self->m_play)
            self->m_play->setEnabled(false);
        std::exception_ptr failure;
        try {
            co_await self->m_catalog->playInRoom(service, self->m_ownerId, roomId);
        } catch (...) {
            failure = std::current_exception();
        }
        // The view may have been closed during the request; nothing of it may be touched before
        // this test, so the failure is only stored above.
        if (!self)
            co_return;
        if (failure)
            playlistNotice(self, humanizeError(failure), true);
        // Must be cleared before rebuildActions, which reads it to enable the button.
        self->m_busy = false;
        self->rebuildActions();
    };
    startDetached(play(this, api, QString::fromStdString(room->id())), QStringLiteral("streaming playlist play"));
}

// Offers every song of the playlist as the pool. `songs` refers into m_detail, so the pool takes
// its own pointers to the tracks and can be used after this method returns.
void StreamingPlaylistDetailView::addRandom(const std::vector<StreamingSong>& songs, bool playNext)
{
    if (songs.empty() || !m_in.room.value())
        return;
    protocol::PtrList<protocol::RandomPoolTrack> pool;
    pool.reserve(songs.size());
    for (const StreamingSong& song : songs)
        pool.push_back(song.poolTrack);
    // The label is the name the playlist list showed, which the arriving entry carries back.
    const std::string label = m_catalog->summaryName().toStdString();
    lightHaptic();
    // A reference to the controller itself, so the lambda that captures it does not refer to a
    // local of this method. The controller must outlive the pages.
    ConnectionController& commands = m_in.connection;
    // The command and the test for the arriving entry use the same label; with different ones the
    // new entry would not be recognised in the queue.
    addRandomEntry(
        this, {m_in.room, m_in.connection, commands, m_in.scheduler},
        [&commands, label, pool](std::optional<std::string> after) {
            return commands.addRandomFromTrackPool(label, pool, std::move(after));
        },
        [label](const protocol::QueueItem& item) { return isRandomFromPool(item, label); }, playNext, m_alive,
        QStringLiteral("streaming random next"));
}

// Adds one song by having the server import its web address into the room's queue. Success is not
// announced here; a failure is, if the view still exists.
void StreamingPlaylistDetailView::enqueueStreamingTrack(const QString& address)
{
    const protocol::Ptr<protocol::Room> room = m_in.room.value();
    if (!room) {
        playlistNotice(this, AppLocalizations::playlistJoinToAdd(), true);
        return;
    }
    const std::shared_ptr<LibraryApi> api = m_in.libraryApi.value();
    if (!api)
        return;
    // Takes parameters instead of captures for the same reason as the play coroutine. The
    // service's name comes along as text, so the message needs nothing from the catalog after the
    // wait.
    auto import = [](QPointer<StreamingPlaylistDetailView> self, std::shared_ptr<LibraryApi> library, QString roomId, QString songAddress,
                     QString service) -> QCoro::Task<void> {
        try {
            // Named, not a temporary inside the awaited call: the compiler destroys such temporaries twice.
            ImportTarget target = ImportTargetQueue{roomId};
            co_await library->importFromUrl(std::move(target), songAddress);
        } catch (...) {
            if (self)
                playlistNotice(self, AppLocalizations::streamingSongFailed(service, humanizeError(std::current_exception())), true);
        }
    };
    startDetached(import(this, api, QString::fromStdString(room->id()), address, m_catalog->serviceName()),
                  QStringLiteral("streaming song import"));
}

// The summary is copied into the catalog, not moved, because the body still reads its id.
AppleMusicPlaylistDetailView::AppleMusicPlaylistDetailView(PlaylistServices services, AppleMusicPlaylistSummary summary,
                                                           std::function<void()> back, std::optional<QString> ownerId, QWidget* parent)
    : StreamingPlaylistDetailView(services, std::make_unique<AppleMusicCatalog>(summary), std::move(ownerId), std::move(back), parent)
{
    // The owner parameter has been moved from by now, so the name uses the stored value through
    // this->ownerId(). A summary with the id "abc" and no owner gives
    // "applemusic-detail-abc:self", which differs from the same playlist opened as a member's.
    setObjectName(QStringLiteral("applemusic-detail-") + QString::fromStdString(summary.id) + QLatin1Char(':')
                  + this->ownerId().value_or(QStringLiteral("self")));
}

} // namespace fc::screens
