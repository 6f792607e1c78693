/*
 * Shows one playlist's songs as a reorderable list and turns taps, drags and buttons into calls to
 * the playlists service or the room connection. The view is the list's own data source: count,
 * keys, heights and row widgets are all read from `m_playlist`. Reordering and removing only send
 * requests; `m_playlist` itself changes when `setPlaylist` delivers another one. Reorder, remove
 * and play share `run()`, which keeps the play button disabled while it waits and reports a
 * failure. Work that waits must expect the view to be gone afterwards.
 */
#include "screens/playlists/playlist_detail_view.h"

#include "actions/library_actions.h"
#include "actions/queue_placement.h"
#include "l10n/app_localizations.h"
#include "l10n/library_tab_texts.h"
#include "screens/playlists/playlist_parts.h"
#include "screens/playlists/playlist_rules.h"
#include "services/rest/api_client.h"
#include "services/rest/humanize_error.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/inline_rename_title.h"
#include "ui/components/theme_scope.h"
#include "ui/library/random_song_button.h"
#include "ui/overlays/notices.h"
#include "ui/theme/brand.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

constexpr int kHandleWidth = 40;

// The streaming kind's colour; none for an uploaded song.
std::optional<quint32> streamingColor(const protocol::Track& track)
{
    // The upload icon alone decides that there is no colour; any other source passes its own on to
    // the cover.
    const ui::TrackSourceVisual& visual = ui::trackSourceVisual(track);
    if (visual.icon == ui::TrackSourceIcon::upload)
        return std::nullopt;
    return visual.argb;
}

// One song of the playlist: its drag handle, cover, title and details line, and the remove button.
// A press on the handle is left to the list, which starts the drag; a tap anywhere else but the
// remove button adds the song to the queue.
class PlaylistItemRow final : public QWidget {
public:
    // Both callbacks receive the song's id, not a pointer, so a row never hands out an item of a
    // playlist that has since been replaced.
    PlaylistItemRow(const QString& httpBase, std::function<void(const QString& itemId)> onRemove,
                    std::function<void(const QString& itemId)> onTap, QWidget* parent)
        : QWidget(parent)
        , m_httpBase(httpBase)
        , m_onRemove(std::move(onRemove))
        , m_onTap(std::move(onTap))
    {
        // Makes Qt repaint the row when the pointer enters or leaves, which the highlight in
        // `paintEvent` needs.
        setAttribute(Qt::WA_Hover);
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(8, 0, 8, 0);
        m_layout->setSpacing(8);
        m_handle = new QLabel(this);
        m_handle->setObjectName(QStringLiteral("playlistDragHandle"));
        // The row's left margin of 8 plus these 32 pixels end at x = 40, which is where
        // `mousePressEvent` and `dragHandleRect` end the handle too. Change the margin and this
        // width together.
        m_handle->setFixedWidth(kHandleWidth - 8);
        m_handle->setAlignment(Qt::AlignCenter);
        // The label lets the press fall through to the row, whose `mousePressEvent` decides by
        // position.
        m_handle->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_layout->addWidget(m_handle);
        // A layout of its own keeps the cover's place between handle and texts while `setItem`
        // swaps the widget in it.
        m_coverSlot = new QHBoxLayout;
        m_layout->addLayout(m_coverSlot);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addStretch(1);
        m_title = new ui::ElidedLabel(QString(), this);
        m_title->setObjectName(QStringLiteral("playlistItemTitle"));
        m_details = new ui::ElidedLabel(QString(), this);
        m_details->setObjectName(QStringLiteral("playlistItemDetails"));
        texts->addWidget(m_title);
        texts->addWidget(m_details);
        texts->addStretch(1);
        m_layout->addLayout(texts, 1);
        m_remove = new ui::GlyphButton(ui::icons::kClose, AppLocalizations::playlistRemoveItem(), 18, this);
        m_remove->setObjectName(QStringLiteral("playlistRemoveItem"));
        m_remove->setFixedSize(36, 36);
        connect(m_remove, &QAbstractButton::clicked, this, [this] { m_onRemove(m_itemId); });
        m_layout->addWidget(m_remove);
        // The row is reached with Tab only; a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        ui::followTheme(this, [this] { applyTheme(); });
    }

    void setItem(const protocol::PlaylistItem& item)
    {
        const protocol::Track& track = *item.track();
        const QString title = QString::fromStdString(track.title());
        const QString details = playlistItemDetails(track);
        const QString itemId = QString::fromStdString(item.id());
        // The cover is kept only for the same item id and the same track object. A new playlist
        // that brings new track objects gets new covers, even where the ids are unchanged.
        const bool sameCover = m_itemId == itemId && m_coverTrack == &track;
        // The list binds each row in view on every pass of its layout: a row that already shows
        // this song keeps its texts, names and cover.
        if (sameCover && m_shownTitle == title && m_shownDetails == details)
            return;
        m_itemId = itemId;
        m_shownTitle = title;
        m_shownDetails = details;
        setObjectName(QStringLiteral("item-") + m_itemId);
        setAccessibleName(title);
        m_handle->setAccessibleName(AppLocalizations::playlistDragHandle(title));
        m_title->setFullText(title);
        m_details->setFullText(details);
        m_details->setVisible(!details.isEmpty());
        if (!sameCover) {
            // The old cover is deleted once control is back in the event loop, not in the middle
            // of this layout pass.
            if (m_cover)
                m_cover->deleteLater();
            std::optional<QString> cover;
            if (track.coverUrl())
                cover = QString::fromStdString(*track.coverUrl());
            m_cover = makeSourceCover(title, cover, m_httpBase, streamingColor(track), this);
            m_coverSlot->addWidget(m_cover);
            m_coverTrack = &track;
        }
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The handle's presses go on to the list, which drags the row.
        if (event->position().x() < kHandleWidth) {
            // An ignored mouse event travels on to the parent widget. `m_pressed` stays false,
            // which is how the release handler recognises this press as the list's.
            event->ignore();
            return;
        }
        m_pressed = true;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press passed on to the list (by the handle) has its release sent here all the same: it
        // goes on to the list, which ends the drag.
        if (!m_pressed) {
            event->ignore();
            return;
        }
        // Qt sends the release to the row that took the press, wherever the pointer is by then.
        // Sliding off the row before letting go therefore cancels the tap.
        const bool tap = rect().contains(event->position().toPoint());
        // Cleared before the callback runs, and outside the tap test, so a cancelled tap does not
        // leave the row pressed.
        m_pressed = false;
        if (tap)
            m_onTap(m_itemId);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keyboard counterpart of a tap; other keys keep the default handling.
        if (isActivateKey(event)) {
            m_onTap(m_itemId);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override { paintRowHighlight(this); }

private:
    void applyTheme()
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        styleText(m_title, theme.text.bodyLarge, theme.colors.onSurface);
        // A copy, because the theme's style is shared: only this line gets digits of equal width.
        ui::TextStyle details = theme.text.bodySmall;
        details.tabularFigures = true;
        styleText(m_details, details, theme.colors.onSurfaceVariant);
        // The colour is baked into the pixmap, so the icon has to be drawn again for each theme.
        m_handle->setPixmap(ui::glyphIcon(ui::icons::kDragIndicator, 20, theme.colors.onSurfaceVariant).pixmap(20, 20));
    }

    QString m_httpBase;
    std::function<void(const QString&)> m_onRemove;
    std::function<void(const QString&)> m_onTap;
    QString m_itemId;
    QString m_shownTitle;
    QString m_shownDetails;
    // Serves only as an identity to compare with in `setItem`; it is not read through.
    const protocol::Track* m_coverTrack = nullptr;
    QHBoxLayout* m_layout;
    QHBoxLayout* m_coverSlot;
    QLabel* m_handle;
    QWidget* m_cover = nullptr;
    ui::ElidedLabel* m_title;
    ui::ElidedLabel* m_details;
    QAbstractButton* m_remove;
    // True only between a press the row accepted and its release.
    bool m_pressed = false;
};

// The result belongs to the playlist and lasts no longer than it; null when no song has this id,
// such as one removed since the row was bound.
const protocol::PlaylistItem* itemById(const protocol::Playlist& playlist, const QString& id)
{
    for (const auto& item : playlist.items()) {
        if (QString::fromStdString(item->id()) == id)
            return item.get();
    }
    return nullptr;
}

} // namespace

PlaylistDetailView::PlaylistDetailView(PlaylistServices services, protocol::Ptr<protocol::Playlist> playlist,
                                       std::function<void()> back, QWidget* parent)
    : QWidget(parent)
    , m_in(services)
    , m_playlist(std::move(playlist))
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("playlist-detail-") + QString::fromStdString(m_playlist->id()));
    m_header = new PlaylistDetailHeader({.title = QString::fromStdString(m_playlist->name()),
                                         .subtitle = playlistSubtitle(m_playlist->items().size()),
                                         .actions = nullptr,
                                         .rename = [this](const QString& name) { renameTo(name); },
                                         .back = [this] {
                                             if (m_back)
                                                 m_back();
                                         }},
                                        this);
    // The list reads its songs from this view while it is being constructed, so `m_playlist` has
    // to be set before this line, as the initializer list does.
    m_list = new ui::ReorderableList(*this, m_in.scheduler, m_in.animations, this);
    m_list->setObjectName(QStringLiteral("playlistItems"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->state().onReorder = [this](int from, int to) { reorder(from, to); };
    m_empty = makeCentredMessage(AppLocalizations::playlistEmptyHint(), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(makeDivider(this));
    // List and hint have the same stretch, and `refreshBody` shows just one of them, which then
    // takes all the room below the divider.
    column->addWidget(m_list, 1);
    column->addWidget(m_empty, 1);

    connect(&m_in.room, &StateHolder::changed, this, [this] {
        // Only joining or leaving a room changes the actions.
        if ((m_in.room.value() != nullptr) != m_inRoom)
            rebuildActions();
    });
    rebuildActions();
    // The list listed the songs as it was made.
    refreshBody(false);
}

// `addRandomEntry` was given this flag along with its callbacks; lowering it tells whoever still
// holds it that the view is gone.
PlaylistDetailView::~PlaylistDetailView()
{
    *m_alive = false;
}

void PlaylistDetailView::setPlaylist(protocol::Ptr<protocol::Playlist> playlist)
{
    // Ignoring null keeps `m_playlist` usable without checks in the rest of the class.
    if (!playlist || playlist == m_playlist)
        return;
    // Taken before the swap, because the random-song button exists only while there are songs.
    // Going from 0 to 3 songs rebuilds the actions; going from 3 to 2 only refreshes the play
    // button's enabled state.
    const bool hadSongs = !m_playlist->items().empty();
    m_playlist = std::move(playlist);
    m_header->setTitle(QString::fromStdString(m_playlist->name()));
    m_header->setSubtitle(playlistSubtitle(m_playlist->items().size()));
    if (hadSongs != !m_playlist->items().empty())
        rebuildActions();
    else if (m_play)
        m_play->setEnabled(m_in.room.value() && !m_busy && !m_playlist->items().empty());
    refreshBody(true);
}

void PlaylistDetailView::refreshBody(bool reload)
{
    // The accessible name is set on each pass because it contains the playlist's name, which a
    // rename changes.
    const bool empty = m_playlist->items().empty();
    m_list->setVisible(!empty);
    m_list->setAccessibleName(l10n::LibraryTabTexts::playlistSongs(QString::fromStdString(m_playlist->name())));
    m_empty->setVisible(empty);
    if (reload)
        m_list->reload();
}

void PlaylistDetailView::rebuildActions()
{
    const bool inRoom = m_in.room.value() != nullptr;
    const bool hasSongs = !m_playlist->items().empty();
    // Remembered so that the room listener can tell joining or leaving from other changes of the
    // room.
    m_inRoom = inRoom;
    QList<QWidget*> widgets;
    if (inRoom && hasSongs) {
        widgets << new ui::RandomSongButton({.onPlayNext = [this] { randomFromPlaylist(true); },
                                             .onAddToQueue = [this] { randomFromPlaylist(false); },
                                             .sourceName = QString::fromStdString(m_playlist->name())});
    }
    // The play button is made even without a room or songs, then disabled. `m_play` always points
    // to the newest one, so code that resumes after a wait must read the member again.
    m_play = makePlayInRoomButton(inRoom, this);
    // The same three conditions are applied in `setPlaylist` and at the end of `run()`; keep them
    // in step.
    m_play->setEnabled(inRoom && !m_busy && hasSongs);
    connect(m_play, &QPushButton::clicked, this, [this] { playInRoom(); });
    widgets << m_play;
    m_header->setActions(makeActionsRow(widgets, m_header));
}

// ---- operations ---------------------------------------------------------------------------------

QCoro::Task<void> PlaylistDetailView::run(std::function<QCoro::Task<void>()> action)
{
    // `action` is a by-value parameter, so the lambda and its captures live in this coroutine's
    // frame until the operation ends; the callers' capturing coroutines depend on that. The view
    // has no such guarantee, so after the wait its members are touched only through `self`.
    QPointer<PlaylistDetailView> self(this);
    m_busy = true;
    if (m_play)
        m_play->setEnabled(false);
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    // With the view gone there is nowhere to show a failure, so it is dropped here.
    if (!self)
        co_return;
    if (failure)
        playlistNotice(self, humanizeError(failure), true);
    self->m_busy = false;
    // Room, songs and the button itself may all have changed during the wait, so each is read
    // afresh.
    if (self->m_play)
        self->m_play->setEnabled(self->m_in.room.value() && !self->m_playlist->items().empty());
}

void PlaylistDetailView::reorder(int oldIndex, int newIndex)
{
    const std::shared_ptr<PlaylistsApi> api = m_in.playlistsApi.value();
    if (!api)
        return;
    const QString playlistId = QString::fromStdString(m_playlist->id());
    // Worked out in full before the first request, so a playlist that arrives while the requests
    // run does not alter the set being sent.
    const std::vector<PlaylistPositionChange> changes = playlistReorderChanges(*m_playlist, oldIndex, newIndex);
    // With no position to change, nothing is sent and the play button is not disabled.
    if (changes.empty())
        return;
    startDetached(run([api, playlistId, changes]() -> QCoro::Task<void> {
                      // One request at a time, in order. The first failure ends the loop: with
                      // three changes and a failure on the second, the first stays applied and the
                      // third is not sent.
                      for (const PlaylistPositionChange& change : changes) {
                          const QString itemId = QString::fromStdString(change.itemId);
                          co_await api->reorderItem(itemId, playlistId, change.position);
                      }
                  }),
                  QStringLiteral("playlist reorder"));
}

void PlaylistDetailView::addItemToQueue(const protocol::PlaylistItem& item)
{
    // Queueing goes through the room connection, not the playlists service, so it needs a room but
    // no `run()`.
    if (!m_in.room.value()) {
        playlistNotice(this, AppLocalizations::playlistJoinToAdd(), false);
        return;
    }
    // A command that did not go out must not read as done.
    if (!m_in.connection.addToQueue(item.track()->id())) {
        ui::showRoomChangeNotSaved(this);
        return;
    }
    playlistNotice(this, AppLocalizations::playlistAddedToQueue(QString::fromStdString(item.track()->title())), false);
}

void PlaylistDetailView::removeItem(const protocol::PlaylistItem& item)
{
    const std::shared_ptr<PlaylistsApi> api = m_in.playlistsApi.value();
    if (!api)
        return;
    // Both ids are copied into the lambda, since `item` belongs to a playlist that may be replaced
    // before the request ends.
    startDetached(run([api, itemId = QString::fromStdString(item.id()), playlistId = QString::fromStdString(m_playlist->id())]()
                          -> QCoro::Task<void> { co_await api->removeItem(itemId, playlistId); }),
                  QStringLiteral("playlist remove"));
}

void PlaylistDetailView::renameTo(const QString& name)
{
    const std::shared_ptr<PlaylistsApi> api = m_in.playlistsApi.value();
    if (!api)
        return;
    // This coroutine takes everything as parameters and captures nothing. Parameters are moved
    // into the coroutine's frame, whereas captures would stay in this local lambda, which is
    // destroyed when `renameTo` returns at the first wait. It also bypasses `run()`, so a rename
    // leaves the play button alone.
    auto rename = [](QPointer<PlaylistDetailView> self, std::shared_ptr<PlaylistsApi> service, QString playlistId,
                     QString newName) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await service->renamePlaylist(playlistId, newName);
        } catch (...) {
            failure = std::current_exception();
        }
        // Success needs no notice; a failure is shown only while the view exists.
        if (!failure || !self)
            co_return;
        playlistNotice(self, AppLocalizations::playlistRenameFailed(humanizeError(failure)), true);
        // The title goes back to the name the server last sent.
        self->m_header->setTitle(QString::fromStdString(self->m_playlist->name()));
    };
    startDetached(rename(this, api, QString::fromStdString(m_playlist->id()), name), QStringLiteral("playlist rename"));
}

void PlaylistDetailView::playInRoom()
{
    const protocol::Ptr<protocol::Room> room = m_in.room.value();
    const std::shared_ptr<PlaylistsApi> api = m_in.playlistsApi.value();
    if (!room || !api)
        return;
    // The lambda carries its own guarded pointer because it uses the view after its wait, before
    // `run()` makes its check.
    QPointer<PlaylistDetailView> self(this);
    startDetached(run([self, api, playlistId = QString::fromStdString(m_playlist->id()),
                       roomId = QString::fromStdString(room->id())]() -> QCoro::Task<void> {
                      // A failure here skips the notice below and reaches `run()`, which reports
                      // it.
                      const PlaylistPlayResult result = co_await api->playInRoom(playlistId, roomId);
                      if (self)
                          playlistNotice(self, playlistPlayedText(result), playlistPlayedWarns(result));
                  }),
                  QStringLiteral("playlist play"));
}

void PlaylistDetailView::randomFromPlaylist(bool playNext)
{
    if (!m_in.room.value())
        return;
    // Copies, because the callbacks below may run after `m_playlist` has been replaced.
    const std::string playlistId = m_playlist->id();
    const std::string label = m_playlist->name();
    lightHaptic();
    // The callback captures the connection rather than the view, so it does not touch the view;
    // the connection has to outlive it.
    ConnectionController& commands = m_in.connection;
    addRandomEntry(
        this, {m_in.room, m_in.connection, commands, m_in.scheduler},
        [&commands, playlistId, label](std::optional<std::string> after) {
            return commands.addRandomFromPlaylist(playlistId, label, std::move(after));
        },
        [playlistId](const protocol::QueueItem& item) { return isRandomFromPlaylist(item, playlistId); }, playNext, m_alive,
        QStringLiteral("playlist random next"));
}

// ---- the list -------------------------------------------------------------------------------------

int PlaylistDetailView::itemCount() const
{
    return int(m_playlist->items().size());
}

QString PlaylistDetailView::itemKey(int index) const
{
    // Built from the song's id, not its index, so the key follows a song when it moves. The row
    // widget uses the same text as its object name.
    return QStringLiteral("item-") + QString::fromStdString(m_playlist->items()[std::size_t(index)]->id());
}

double PlaylistDetailView::itemExtent(int) const
{
    return kRowHeight;
}

// Nothing to paint: each row is a real widget from `createRowWidget`.
void PlaylistDetailView::paintItem(QPainter&, const QRectF&, int, const QWidget*) const {}

QRectF PlaylistDetailView::dragHandleRect(const QRectF& rowRect, int) const
{
    // Must cover the same strip whose presses `PlaylistItemRow` ignores: for a row starting at x =
    // 0, that is 0 to 40 over the full height.
    return {rowRect.left(), rowRect.top(), kHandleWidth, rowRect.height()};
}

QString PlaylistDetailView::itemText(int index) const
{
    return QString::fromStdString(m_playlist->items()[std::size_t(index)]->track()->title());
}

QWidget* PlaylistDetailView::createRowWidget(int index, QWidget* parent)
{
    // The row's callbacks look the song up by id in the playlist current at the moment of the tap.
    // An id that is no longer there makes the tap or removal do nothing.
    QPointer<PlaylistDetailView> self(this);
    auto* row = new PlaylistItemRow(
        wsUrlToHttpBase(m_in.serverUrl.value()),
        [self](const QString& itemId) {
            if (!self)
                return;
            if (const protocol::PlaylistItem* item = itemById(*self->m_playlist, itemId))
                self->removeItem(*item);
        },
        [self](const QString& itemId) {
            if (!self)
                return;
            if (const protocol::PlaylistItem* item = itemById(*self->m_playlist, itemId))
                self->addItemToQueue(*item);
        },
        parent);
    row->setItem(*m_playlist->items()[std::size_t(index)]);
    return row;
}

void PlaylistDetailView::updateRowWidget(QWidget* widget, int index)
{
    // The unchecked cast relies on the list passing back only widgets made by `createRowWidget`.
    // Binding a reused row to another index is just another `setItem`.
    static_cast<PlaylistItemRow*>(widget)->setItem(*m_playlist->items()[std::size_t(index)]);
}

} // namespace fc::screens
