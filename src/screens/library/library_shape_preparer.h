#pragma once
// Where every folder and song of a library value goes (LibraryShape) and its folder-art index, as
// the library pages share them: one shape per value, a page opened again takes the one already made.
//
// Shaping 20,000 songs and 1,000 folders for the first time takes several milliseconds and so does
// their art index: a page opening on such a value must not hold the window for it. A page asks the
// preparer for a large value it has no shape for yet and shows its loading state meanwhile; the
// shape and the index are made on a worker thread, and with them the listing of the folder the page
// has open (listing a folder reads every song of the library). prepare() names the value wanted; a
// newer value stops the run for an older one (at its next check) and the older one's results are
// never kept. prepared() is emitted on the UI thread once the shape of the value wanted is shared,
// so sharedLibraryShape() gives it without work.

#include "util/library/library_shape.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace fc::screens {

// The shape of `library`: the one shared when it is the value shaped last, else one made here (from
// the newest, so an edited value only hashes what changed). UI thread only.
std::shared_ptr<const LibraryShape> sharedLibraryShape(const protocol::Ptr<protocol::Library>& library);
// Whether the shape of `library` is shared already (sharedLibraryShape() makes nothing).
bool holdsLibraryShape(const protocol::Ptr<protocol::Library>& library);
// Whether shaping `library` is worth a worker (several thousand folders and songs).
bool shapesOnWorker(const protocol::Library& library);

class LibraryShapePreparer final : public QObject {
    Q_OBJECT
public:
    explicit LibraryShapePreparer(QObject* parent = nullptr);
    ~LibraryShapePreparer() override;

    // `library` is the value wanted from now on (null: none): its shape is made unless shared or
    // under way, and the listing of `folderId` (none: the top level) with it.
    void prepare(const protocol::Ptr<protocol::Library>& library, const std::optional<std::string>& folderId = std::nullopt);
    // The shape of the value wanted is being made.
    bool busy() const { return m_running; }

    // The folders and songs shown in a folder, in their order, as the page lists them.
    struct Listing {
        protocol::Ptr<protocol::Library> library;
        std::optional<std::string> folderId;
        protocol::PtrList<protocol::Folder> folders;
        protocol::PtrList<protocol::Track> tracks;
    };
    // The listing made with the last shape, when it is of `library` and `folderId`; taken (or
    // dropped) once.
    std::optional<Listing> takeListing(const protocol::Ptr<protocol::Library>& library, const std::optional<std::string>& folderId);

signals:
    // The shape of the value wanted is shared.
    void prepared();

private:
    struct Made;
    void finished(std::uint64_t run, std::shared_ptr<Made> made);

    protocol::Ptr<protocol::Library> m_wanted;
    std::optional<std::string> m_wantedFolder;
    std::optional<Listing> m_listing;
    std::stop_source m_stop;
    std::uint64_t m_run = 0; // counts the runs started: only the last one's results are kept
    bool m_running = false;
};

} // namespace fc::screens
