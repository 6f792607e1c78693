#pragma once
// Expanding dropped files and folders into a flat list of audio files to upload. Nothing is read
// while expanding: each file carries a reader that the uploader calls later, so a drop of several
// gigabytes expands at once.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

namespace fc {

// Reads a file's bytes when called; fails with FileReadError (or the drop source's own error).
using ByteReader = std::function<QCoro::Task<QByteArray>()>;

// One audio file to upload.
struct DroppedFile {
    ByteReader readBytes;
    QString name; // display name: "Waltz.mp3" for "03 - Waltz.mp3"
    QStringList relativePath; // folders from the dropped folder (its own name first) down; empty at the top
    std::optional<std::int64_t> order; // 3 for "03 - Waltz.mp3"
};

// One item as drag and drop or the file picker delivers it. `path` is empty for an item that
// exists only in memory.
struct DropItem {
    QString path;
    QString name;
    ByteReader readBytes;
};

// A folder that could not be listed; it fails the whole expansion.
class DirectoryListingError : public std::runtime_error {
public:
    DirectoryListingError(const QString& path, const QString& reason);
    const QString& path() const { return m_path; }
    const QString& reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// A file that could not be read when its reader was called.
class FileReadError : public std::runtime_error {
public:
    FileReadError(const QString& path, const QString& reason);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The file system as the walk sees it; tests replace it to make a listing fail.
class DirectoryLister {
public:
    enum class EntryKind { directory, file, link, other };
    struct Entry {
        QString path;
        QString name;
        EntryKind kind; // a symbolic link is reported as a link, never as what it points to
    };

    virtual ~DirectoryLister() = default;
    // Whether the path names a directory, following symbolic links.
    virtual bool isDirectory(const QString& path) const = 0;
    // The entries of a directory in the order the file system returns them; fails with
    // DirectoryListingError.
    virtual QCoro::Task<QList<Entry>> list(QString path) const = 0;
};

// The real file system; listings run on a worker thread.
const DirectoryLister& systemDirectoryLister();

// Whether a file name's lower-cased extension is one of the audio extensions.
bool hasAudioExtension(const QString& fileName);

// A reader of the file at `path`, reading on a worker thread when called.
ByteReader fileByteReader(const QString& path);

// The items in order: dropped folders walked depth first (their own name first in every relative
// path), other items kept when their name has an audio extension, items without a path kept as
// they are (with an empty name). Fails with DirectoryListingError when a folder cannot be listed;
// the awaiting caller must catch it.
QCoro::Task<QList<DroppedFile>> expandDrop(QList<DropItem> items,
                                           const DirectoryLister& lister = systemDirectoryLister());

// The audio files under a picked folder, the folder's own name first in every relative path;
// nothing when the folder does not exist. Fails like expandDrop.
QCoro::Task<QList<DroppedFile>> expandDirectoryPath(QString path,
                                                    const DirectoryLister& lister = systemDirectoryLister());

} // namespace fc
