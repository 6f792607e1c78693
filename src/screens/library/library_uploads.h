#pragma once
// Files and folders brought into the library shown: dragged from the desktop onto the browse view,
// or picked with the toolbar's "Upload files…" and "Import folder…". The library screen owns one.
//
// A drop on a folder row goes into that folder; anywhere else it lands among the shown songs, where
// placeholder rows of its top-level files stand (in the folder shown at the drop only) until the
// uploaded songs arrive. Every arrival takes one placeholder away. When the upload queue goes idle
// the rest go 2 s later, and at once when nothing of the drop could be queued. A drop's clean-up
// acts only on its own generation of the screen's OsDropController, so a newer drop keeps its
// placeholders.
//
// Expanding a dropped folder lists it on a worker; the UI thread only builds the jobs. Everything
// here runs on the UI thread and checks that the screen can still act after every wait.

#include "actions/library_imports.h"
#include "ui/dragdrop/os_drop_controller.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "util/library/drop_tree.h"
#include "util/time/clock.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

class LibraryBrowseView;
class LibraryScreen;

class LibraryUploads final : public QObject {
    Q_OBJECT
public:
    // How long placeholders stay after the upload queue went idle.
    static constexpr Millis kIdleClear{2000};

    explicit LibraryUploads(LibraryScreen& screen);
    ~LibraryUploads() override;

    // ---- the desktop drop ----
    // Where a drag at `windowPos` (window coordinates) over `view` lands: the folder row under it
    // (none over a folder locked to its source), else an index among the `shown` songs.
    ui::OsDropHover resolveOsDrop(QPointF windowPos, const LibraryBrowseView* view, const protocol::PtrList<protocol::Track>& shown) const;
    // The insert index among `count` shown songs of a drag at `windowPos` over `view`.
    int trackInsertIndexForGlobal(QPointF windowPos, const LibraryBrowseView* view, int count) const;
    // The drop region's handler: into the release's folder, else at its index among `shown`.
    QCoro::Task<> uploadDropped(QList<DropItem> items, std::optional<std::string> folderId, std::optional<int> insertIndex,
                                protocol::PtrList<protocol::Track> shown);
    // Creates the dropped folders under `folderId` (none: the folder shown) and queues the files;
    // with nothing to queue the pending drop goes and `emptyMessage` is told. The count queued, or
    // none when the folders could not be made.
    QCoro::Task<std::optional<int>> enqueueDroppedFiles(QList<DroppedFile> files, QString emptyMessage,
                                                        std::optional<std::string> folderId = std::nullopt,
                                                        DropSortOrders positional = {});
    // At every build of the screen: counts the pending drop's arrivals in `library` and records them
    // after the frame.
    void maybeConsumePendingDrop(const protocol::Ptr<protocol::Library>& library);
    // Where the placeholders stand among `count` shown songs in the folder shown; none when none do.
    std::optional<int> libPhantomIndex(int count) const;

    // ---- the pickers ----
    QCoro::Task<> pickAndUpload();
    QCoro::Task<> pickDirectoryAndUpload();

    // The drop region over the Library tab's browse area, with the upload and busy chips over it;
    // `view` gives the browse view shown now. Enabled only while the library shown may be edited.
    QWidget* wrapBrowseArea(QWidget* area, std::function<LibraryBrowseView*()> view, QWidget* parent);
    // Follows the write permission after each build.
    void update();
    ui::OsDropRegion* region() const;

private:
    // Awaits a listing of dropped or picked files on the worker; a failure is logged under `what`
    // and shown, and gives none (as does the uploads' end while it runs).
    QCoro::Task<std::optional<QList<DroppedFile>>> listed(QCoro::Task<QList<DroppedFile>> listing, QString what);
    void onUploadQueueChanged();
    // The pending drop's scope: the folder shown (invalid at the top level).
    QVariant shownScope() const;
    // Shows an information notice (logged only) while the screen can act.
    void tell(const QString& message);

    LibraryScreen& m_screen;
    QPointer<ui::OsDropRegion> m_region;
    std::vector<std::unique_ptr<Timer>> m_clears;
};

} // namespace fc::screens
