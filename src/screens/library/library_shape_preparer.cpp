#include "screens/library/library_shape_preparer.h"

#include "screens/library/library_screen_rules.h"
#include "ui/art/folder_art.h"
#include "util/background_release.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace fc::screens {

namespace {

// Below this many folders and songs a value is shaped at once (well under a millisecond), and the
// page shows it in its first frame without a loading state.
constexpr std::size_t kShapeOnWorkerFrom = 4000;

// The shape shared by the library pages and the value it was made for (the newest value shaped).
struct SharedShape {
    std::weak_ptr<const protocol::Library> library;
    std::shared_ptr<const LibraryShape> shape;
};

SharedShape& shared()
{
    static SharedShape value;
    return value;
}

} // namespace

std::shared_ptr<const LibraryShape> sharedLibraryShape(const protocol::Ptr<protocol::Library>& library)
{
    SharedShape& held = shared();
    if (held.shape && held.library.lock() == library)
        return held.shape;
    auto shape = std::make_shared<const LibraryShape>(*library, held.shape.get());
    releaseInBackground(std::exchange(held.shape, shape));
    held.library = library;
    return shape;
}

bool holdsLibraryShape(const protocol::Ptr<protocol::Library>& library)
{
    const SharedShape& held = shared();
    return library && held.shape && held.library.lock() == library;
}

bool shapesOnWorker(const protocol::Library& library)
{
    return library.folders().size() + library.tracks().size() >= kShapeOnWorkerFrom;
}

struct LibraryShapePreparer::Made {
    std::shared_ptr<const LibraryShape> shape;
    std::shared_ptr<const ui::FolderArtIndex> art;
    Listing listing;
};

LibraryShapePreparer::LibraryShapePreparer(QObject* parent)
    : QObject(parent)
{
}

LibraryShapePreparer::~LibraryShapePreparer()
{
    m_stop.request_stop();
}

void LibraryShapePreparer::prepare(const protocol::Ptr<protocol::Library>& library, const std::optional<std::string>& folderId)
{
    if (library == m_wanted && (m_running || !library || holdsLibraryShape(library)))
        return;
    m_wanted = library;
    m_wantedFolder = folderId;
    m_listing.reset();
    // The run for an older value stops at its next check; whatever it made is dropped.
    m_stop.request_stop();
    m_stop = std::stop_source();
    const std::uint64_t run = ++m_run;
    m_running = library && !holdsLibraryShape(library);
    if (!m_running)
        return;
    auto* watcher = new QFutureWatcher<std::shared_ptr<Made>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        finished(run, watcher->result());
    });
    // The library value and the newest shape are immutable and shared: the worker only reads them.
    // The art index starts afresh (an older index's caches are the UI thread's).
    watcher->setFuture(QtConcurrent::run([library, folderId, previous = shared().shape, stop = m_stop.get_token()]() -> std::shared_ptr<Made> {
        auto made = std::make_shared<Made>();
        made->shape = std::make_shared<const LibraryShape>(*library, previous.get());
        if (stop.stop_requested())
            return nullptr;
        made->art = std::make_shared<const ui::FolderArtIndex>(*library);
        if (stop.stop_requested())
            return nullptr;
        made->listing = {library, folderId, childFolders(*made->shape, folderId), folderTracks(*made->shape, folderId)};
        return stop.stop_requested() ? nullptr : made;
    }));
}

void LibraryShapePreparer::finished(std::uint64_t run, std::shared_ptr<Made> made)
{
    if (run != m_run || !made || !m_wanted) {
        if (made) { // made for a value no longer wanted
            releaseInBackground(std::move(made->shape));
            releaseInBackground(std::move(made->art));
        }
        return;
    }
    m_running = false;
    SharedShape& held = shared();
    if (held.library.lock() != m_wanted) {
        releaseInBackground(std::exchange(held.shape, std::move(made->shape)));
        held.library = m_wanted;
    } else {
        releaseInBackground(std::move(made->shape)); // another page shaped the value meanwhile
    }
    ui::adoptFolderArtIndex(m_wanted, std::move(made->art));
    m_listing = std::move(made->listing);
    emit prepared();
}

std::optional<LibraryShapePreparer::Listing> LibraryShapePreparer::takeListing(const protocol::Ptr<protocol::Library>& library,
                                                                                 const std::optional<std::string>& folderId)
{
    std::optional<Listing> listing = std::exchange(m_listing, std::nullopt);
    if (!listing || listing->library != library || listing->folderId != folderId)
        return std::nullopt;
    return listing;
}

} // namespace fc::screens
