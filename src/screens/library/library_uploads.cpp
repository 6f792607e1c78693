/*
 * Turns a desktop drop or a picker's choice into upload jobs and keeps the placeholder rows in
 * step with the songs that arrive. A drop is resolved to a folder or an index, expanded, given
 * sort orders and passed to enqueueDroppedFiles, where a picked directory joins the same path;
 * picked files go straight to the screen's actions. The placeholders live in the screen's
 * OsDropController, begun by uploadDropped, counted down at each build and cleared by the
 * generation they began with. The coroutines hold a QPointer to this object and test it after a
 * wait, since the screen may be gone by then.
 */
#include "screens/library/library_uploads.h"

#include "l10n/library_upload_texts.h"
#include "screens/library/browse/library_browse_view.h"
#include "screens/library/browse/upload_chips.h"
#include "screens/library/library_screen.h"
#include "screens/library/library_upload_rules.h"
#include "services/rest/humanize_error.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/overlays/notices.h"
#include "ui/pickers/file_picker.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QEvent>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace fc::screens {

using l10n::LibraryUploadTexts;

namespace {

QString uploadIndexText(const std::optional<int>& index)
{
    return index ? QString::number(*index) : QStringLiteral("null");
}

// Keeps the chips at their places over the browse area: the upload chip 16 px from the right and
// 72 px from the bottom, the busy chip 16 px from the right and bottom (the pills' edges; the
// widgets hold a shadow margin around them).
class ChipPlacer final : public QObject {
public:
    // The area is also the QObject parent, so the placer ends with the widget it measures and
    // m_area can be a plain pointer.
    ChipPlacer(QWidget* area, QWidget* upload, QWidget* busy)
        : QObject(area)
        , m_area(area)
        , m_upload(upload)
        , m_busy(busy)
    {
        // The chips are watched as well as the area, because a chip's size hint can change while
        // the area keeps its size. A chip may be null: there is no upload chip without an upload
        // queue.
        for (QWidget* widget : {area, upload, busy})
            if (widget)
                widget->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        // place() resizes the chips and so brings a Resize back here. The second pass sets the
        // same geometry, for which Qt sends no further event, so this settles as long as the size
        // hint holds.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
            place();
        // The filter just watches; the widgets must still get their events.
        return false;
    }

private:
    void place()
    {
        // The 6 and 8 let the shadow margin hang over the inset. In an 800 by 600 area a chip of
        // 120 by 48 placed 16 from the bottom moves to x = 800 - 16 + 6 - 120 = 670 and y = 600 -
        // 16 + 8 - 48 = 544. The widget then ends at 790 and 592, the pill inside it at 784 and
        // 584.
        const auto at = [this](QWidget* chip, int fromBottom) {
            if (!chip)
                return;
            const QSize size = chip->sizeHint().expandedTo(chip->minimumSizeHint());
            chip->resize(size);
            chip->move(m_area->width() - 16 + 6 - size.width(), m_area->height() - fromBottom + 8 - size.height());
            chip->raise();
        };
        at(m_upload, 72);
        at(m_busy, 16);
    }

    QWidget* m_area;
    // Guarded, because the chips are children of the same region and may be destroyed before the
    // placer.
    QPointer<QWidget> m_upload;
    QPointer<QWidget> m_busy;
};

} // namespace

LibraryUploads::LibraryUploads(LibraryScreen& screen)
    : m_screen(screen)
{
    // The queue is optional. Naming this object as the receiver ends the connection when it is
    // destroyed.
    if (UploadQueueController* queue = m_screen.inputs().actions.uploads)
        connect(queue, &StateHolder::changed, this, &LibraryUploads::onUploadQueueChanged);
}

LibraryUploads::~LibraryUploads() = default;

ui::OsDropRegion* LibraryUploads::region() const
{
    return m_region;
}

// The top level gives an invalid variant, not an empty string. maybeConsumePendingDrop builds the
// value for a track's folder the same way, and the two must stay alike for the comparison there to
// hold.
QVariant LibraryUploads::shownScope() const
{
    const std::optional<std::string>& folder = m_screen.folderId();
    return folder ? QVariant(QString::fromStdString(*folder)) : QVariant();
}

void LibraryUploads::tell(const QString& message)
{
    if (m_screen.canUseRef())
        ui::showAppSnackBar(&m_screen, message, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::info});
}

// ---- where a drop lands ----

ui::OsDropHover LibraryUploads::resolveOsDrop(QPointF windowPos, const LibraryBrowseView* view,
                                              const protocol::PtrList<protocol::Track>& shown) const
{
    if (!view)
        return {};
    const ui::RowGeometryRegistry& folders = m_screen.folderAnchors();
    const protocol::Library* library = m_screen.library().get();
    // A folder locked to its source takes no files: the drop falls among the songs instead.
    const std::optional<QString> folder = ui::osDropFolderAt(
        folders.ids(),
        [library](const QString& id) {
            const auto found = LibraryScreen::folderById(library, id.toStdString());
            return found && found->lockedSource().has_value();
        },
        windowPos, [&folders](const QString& id) { return folders.rectFor(id); });
    // A folder under the pointer wins over the song index; a hover carries one or the other, and
    // neither without a view.
    if (folder)
        return {std::nullopt, folder};
    return {trackInsertIndexForGlobal(windowPos, view, int(shown.size())), std::nullopt};
}

int LibraryUploads::trackInsertIndexForGlobal(QPointF windowPos, const LibraryBrowseView* view, int count) const
{
    if (!view || count <= 0)
        return 0;
    if (view->usesGrid()) {
        const auto& items = view->items();
        const auto first = std::find_if(items.begin(), items.end(),
                                        [](const LibraryBrowseView::Item& item) { return item.section == LibraryBrowseView::Section::songs; });
        if (first == items.end())
            return count;
        // mapFrom gets the whole-pixel point and the remainder is added back, so the fraction
        // survives: 100.6 is mapped as 101 and then corrected by -0.4.
        const QPoint whole = windowPos.toPoint();
        const QPointF inViewport = QPointF(view->viewport()->mapFrom(view->window(), whole)) + (windowPos - QPointF(whole));
        // Item rectangles are in content coordinates, so the scroll offset is added before the
        // first song's corner is taken off. At viewport y 50, scrolled by 300, with the songs
        // starting at 200, the point is 150 into the grid.
        const QPointF inGrid = inViewport + QPointF(0, view->scrollOffset()) - first->rect.topLeft();
        return trackInsertIndexInGrid(inGrid, view->gridGeometry(), libPhantomIndex(count), count);
    }
    const auto& shown = m_screen.visible().tracks;
    // A song without a row still gets an empty entry, so a position in `rows` remains an index
    // among the songs.
    std::vector<std::optional<QRectF>> rows;
    rows.reserve(shown.size());
    for (const auto& song : shown)
        rows.push_back(song ? m_screen.trackAnchors().rectFor(QString::fromStdString(song->id())) : std::nullopt);
    // The visible list is read from the screen while `count` comes from the caller, so the result
    // is held to `count`.
    return std::min(trackInsertIndexInRows(rows, windowPos.y()), count);
}

std::optional<int> LibraryUploads::libPhantomIndex(int count) const
{
    return m_screen.osDrop().phantomIndex(count, shownScope());
}

// ---- the drop ----

QCoro::Task<> LibraryUploads::uploadDropped(QList<DropItem> items, std::optional<std::string> folderId, std::optional<int> insertIndex,
                                            protocol::PtrList<protocol::Track> shown)
{
    // The arguments are taken by value so that they outlive the caller's statement while this is
    // suspended. After the first wait, members are reached through `self`.
    const QPointer<LibraryUploads> self(this);
    log::line(QStringLiteral("[upload] _uploadDropped called with %1 files").arg(items.size()));
    if (!m_screen.api()) {
        log::line(QStringLiteral("[upload] no api; user not authed"));
        co_return;
    }
    if (items.isEmpty()) {
        log::line(QStringLiteral("[upload] empty files list"));
        co_return;
    }
    // Folders are listed on a worker; the UI thread stays free while a large album expands.
    std::optional<QList<DroppedFile>> expanded = co_await listed(expandDrop(std::move(items)), QStringLiteral("expandDrop"));
    // listed() has already logged and shown a failure, so an empty result ends the drop quietly.
    if (!self || !expanded)
        co_return;
    QList<DroppedFile> files = std::move(*expanded);
    log::line(QStringLiteral("[upload] expandDrop yielded %1 jobs, insertAt=%2").arg(files.size()).arg(uploadIndexText(insertIndex)));

    DropSortOrders orders;
    std::optional<int> generation;
    // Only a drop among the songs has a position. A drop into a folder keeps the sort orders empty
    // and shows no placeholders.
    if (insertIndex) {
        // The index must fit the songs as they stood at the release: 7 among 5 songs becomes 5,
        // the end.
        const int at = std::clamp(*insertIndex, 0, int(shown.size()));
        orders = positionalDropSortOrders(files, at, shown);
        ui::OsDropItems placeholders;
        // A file with a relative path belongs in a subfolder, so no row for it is due among these
        // songs. The name loses its last extension and keeps inner dots: "Intro.live.mp3" gives
        // "Intro.live".
        for (const DroppedFile& file : std::as_const(files))
            if (file.relativePath.isEmpty())
                placeholders.append({false, QFileInfo(file.name).completeBaseName()});
        if (!placeholders.isEmpty() && self->m_screen.canUseRef()) {
            // The songs the folder holds before the upload, so that arrivals can be told from what
            // was there. It is read from the library as it is after the listing, not from `shown`.
            QSet<QString> baseline;
            if (const auto& library = self->m_screen.library()) {
                const std::optional<std::string>& shownFolder = self->m_screen.folderId();
                for (const auto& track : library->tracks())
                    if (track && track->folderId() == shownFolder)
                        baseline.insert(QString::fromStdString(track->id()));
            }
            generation = self->m_screen.osDrop().beginPending(at, placeholders, baseline, self->shownScope());
        }
    }
    // With an index the folder is left out, which makes enqueueDroppedFiles use the folder shown,
    // where the placeholders stand.
    QCoro::Task<std::optional<int>> enqueue =
        self->enqueueDroppedFiles(std::move(files), LibraryUploadTexts::noAudioInDrop(), insertIndex ? std::nullopt : folderId, std::move(orders));
    const std::optional<int> queued = co_await std::move(enqueue);
    // Nothing of the drop went to the upload queue (its folders could not be made): the queue will
    // not change, so no idle clean-up would ever take this drop's placeholders away.
    if (self && generation && (!queued || *queued == 0))
        self->m_screen.osDrop().clearPending(*generation);
}

// Gives 0 without an api or files and otherwise hands on the action's own result, so uploadDropped
// can tell from none or 0 that its placeholders have nothing to wait for.
QCoro::Task<std::optional<int>> LibraryUploads::enqueueDroppedFiles(QList<DroppedFile> files, QString emptyMessage,
                                                                    std::optional<std::string> folderId, DropSortOrders positional)
{
    const QPointer<LibraryUploads> self(this);
    if (!m_screen.api())
        co_return 0;
    if (files.isEmpty()) {
        if (m_screen.canUseRef()) {
            m_screen.osDrop().clearPending();
            tell(emptyMessage);
        }
        co_return 0;
    }
    // Settled before the wait. The user may open another folder while the jobs are made, and the
    // comparison below must then use the folder the files really went to.
    const std::optional<std::string> destination = folderId ? folderId : m_screen.folderId();
    QCoro::Task<std::optional<int>> task = m_screen.actions().enqueueDroppedFiles(std::move(files), destination, std::move(positional));
    const std::optional<int> count = co_await std::move(task);
    if (!self || !count || *count <= 0 || !self->m_screen.canUseRef())
        co_return count;
    // Stays unset when the destination is the folder shown or is not found in the library; the
    // notice then gives the count alone.
    std::optional<QString> elsewhere;
    if (destination != self->m_screen.folderId()) {
        if (const auto folder = LibraryScreen::folderById(self->m_screen.library().get(), destination))
            elsewhere = QString::fromStdString(folder->name());
    }
    self->tell(queuedUploadsText(*count, elsewhere));
    co_return count;
}

void LibraryUploads::maybeConsumePendingDrop(const protocol::Ptr<protocol::Library>& library)
{
    const std::shared_ptr<const ui::OsDropPending> pending = m_screen.osDrop().pending();
    if (!pending || !library)
        return;
    QStringList ids;
    for (const auto& track : library->tracks()) {
        if (!track)
            continue;
        // Songs in other folders are left out, so an upload elsewhere does not use up this drop's
        // placeholders.
        const QVariant folder = track->folderId() ? QVariant(QString::fromStdString(*track->folderId())) : QVariant();
        if (folder == pending->scope())
            ids.append(QString::fromStdString(track->id()));
    }
    // Held to the number of placeholders: 5 new songs against 3 placeholders count as 3. If the
    // count is the one already recorded, no timer is started, so repeated builds cost nothing
    // more.
    const int arrived = std::min(pending->arrivedAmong(ids), int(pending->items().size()));
    if (arrived == pending->consumed())
        return;
    // A turn of the event loop, not a wait: a QTimer, not the Scheduler (virtual time would hold it).
    // After the frame: a build never changes the controller it is reading.
    QTimer::singleShot(0, this, [this, arrived, pending] {
        // The screen may have stopped acting since the build. `pending` goes along to tie the
        // count to the drop it was made from.
        if (m_screen.canUseRef())
            m_screen.osDrop().settleArrivals(arrived, pending);
    });
}

void LibraryUploads::onUploadQueueChanged()
{
    UploadQueueController* queue = m_screen.inputs().actions.uploads;
    ui::OsDropController& drops = m_screen.osDrop();
    // Finished timers are dropped at the next queue change, because erasing one from its own
    // callback would destroy it while it runs.
    std::erase_if(m_clears, [](const std::unique_ptr<Timer>& timer) { return !timer->isActive(); });
    if (!queue || !drops.pending() || !queue->value().idle())
        return;
    // The clean-up carries the generation it was made for: a newer drop keeps its placeholders.
    const int generation = drops.generation();
    // The timer is kept in m_clears, since letting go of the handle would end it. The callback
    // tests the QPointer and the screen again, as either may have changed in the two seconds.
    m_clears.push_back(m_screen.inputs().playlists.scheduler.singleShot(kIdleClear, [self = QPointer<LibraryUploads>(this), generation] {
        if (self && self->m_screen.canUseRef())
            self->m_screen.osDrop().clearPending(generation);
    }));
}

// ---- the pickers ----

QCoro::Task<> LibraryUploads::pickAndUpload()
{
    ui::FilePicker* picker = m_screen.inputs().filePicker;
    if (!m_screen.api() || !picker)
        co_return;
    const QPointer<LibraryUploads> self(this);
    ui::FilePickRequest request{.title = LibraryUploadTexts::pickFilesTitle(),
                                .extensions = libraryUploadExtensions(),
                                .filterName = LibraryUploadTexts::audioFilter(),
                                .allowMultiple = true};
    QCoro::Task<std::optional<QList<DropItem>>> pick = picker->pickFiles(&m_screen, std::move(request));
    const std::optional<QList<DropItem>> files = co_await std::move(pick);
    if (!self || !files || files->isEmpty())
        co_return;
    // The folder is read after the picker closes, so the files go to the folder shown at that
    // moment. That is why the notice below names no destination.
    const int count = self->m_screen.actions().queuePickedUploads(*files, self->m_screen.folderId());
    if (count > 0)
        self->tell(queuedUploadsText(count, std::nullopt));
}

QCoro::Task<> LibraryUploads::pickDirectoryAndUpload()
{
    ui::FilePicker* picker = m_screen.inputs().filePicker;
    if (!m_screen.api() || !picker)
        co_return;
    const QPointer<LibraryUploads> self(this);
    QCoro::Task<std::optional<QString>> pick = picker->pickDirectory(&m_screen, LibraryUploadTexts::pickFolderTitle());
    const std::optional<QString> path = co_await std::move(pick);
    if (!self || !path || path->isEmpty())
        co_return;
    std::optional<QList<DroppedFile>> expanded = co_await listed(expandDirectoryPath(*path), QStringLiteral("expandDirectoryPath"));
    if (!self || !expanded)
        co_return;
    QList<DroppedFile> files = std::move(*expanded);
    // No folder and no sort orders are given: the picked tree goes under the folder shown once the
    // listing is done, without placeholders.
    QCoro::Task<std::optional<int>> enqueue = self->enqueueDroppedFiles(std::move(files), LibraryUploadTexts::noAudioInFolder());
    co_await std::move(enqueue);
}

// ---- the region and the chips ----

QWidget* LibraryUploads::wrapBrowseArea(QWidget* area, std::function<LibraryBrowseView*()> view, QWidget* parent)
{
    // The callbacks ask for the view and the visible songs at each event, because both can be
    // replaced while the region stays.
    auto* region = new ui::OsDropRegion(
        &m_screen.osDrop(),
        [this, view](QPointF at) { return resolveOsDrop(at, view(), m_screen.visible().tracks); },
        [this](const ui::OsDropRelease& release, const QList<DropItem>& files) {
            std::optional<std::string> folder;
            if (release.folderId)
                folder = release.folderId->toStdString();
            // The coroutine keeps its own list of the visible songs, so the index still refers to
            // the order seen at the release if the library changes during the listing.
            startDetached(uploadDropped(files, std::move(folder), release.insertIndex, m_screen.visible().tracks),
                          QStringLiteral("library drop"));
        },
        area, parent);
    region->setObjectName(QStringLiteral("libraryDropRegion"));
    // The folder under the pointer tints itself while a desktop drag hovers it.
    region->onHover = [this](const ui::OsDropHover& hover) {
        // A hover among the songs carries no folder and so takes the tint off the folder just
        // left.
        std::optional<std::string> folder;
        if (hover.folderId)
            folder = hover.folderId->toStdString();
        m_screen.folderTargetSignal().set(std::move(folder));
    };
    region->onLeave = [this] { m_screen.folderTargetSignal().set(std::nullopt); };
    m_region = region;
    QWidget* upload = nullptr;
    if (UploadQueueController* queue = m_screen.inputs().actions.uploads)
        upload = new UploadQueueChip(*queue, region);
    auto* busy = new LibraryBusyChip(m_screen.actions(), region);
    new ChipPlacer(region, upload, busy);
    // Applies the write permission at once, without waiting for the next build.
    update();
    return region;
}

void LibraryUploads::update()
{
    if (m_region)
        m_region->setEnabledForDrops(m_screen.canWrite());
}

QCoro::Task<std::optional<QList<DroppedFile>>> LibraryUploads::listed(QCoro::Task<QList<DroppedFile>> listing, QString what)
{
    const QPointer<LibraryUploads> self(this);
    std::optional<QList<DroppedFile>> files;
    // The exception is carried out of the handler so that success and failure both pass the test
    // of `self` before the screen is touched.
    std::exception_ptr failure;
    try {
        files = co_await std::move(listing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        log::line(QStringLiteral("[upload] %1 failed: ").arg(what) + humanizeError(failure));
        if (self->m_screen.canUseRef())
            self->m_screen.showError(humanizeError(failure));
        co_return std::nullopt;
    }
    co_return files;
}

} // namespace fc::screens
