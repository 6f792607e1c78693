/*
 * Turns dropped items or a picked folder into a flat list of audio files. expandDrop() and
 * expandDirectoryPath() own the result list and pass it by reference to walk(), which awaits one
 * listing at a time and calls itself for subfolders. Listing and reading block, so both run on
 * worker threads and bring errors back as values, which the awaiting coroutine turns into
 * exceptions. File contents are touched only when a reader made by fileByteReader() is called.
 */
#include "util/library/drop_tree.h"

#include "util/library/track_naming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <filesystem>
#include <system_error>

namespace fc {
namespace {

struct ListingResult {
    QList<DirectoryLister::Entry> entries;
    std::optional<QString> error;
};

// Uses the error_code overloads throughout, so a file system error ends the loop and is returned,
// not thrown on the worker thread.
ListingResult listNow(const QString& path)
{
    namespace fs = std::filesystem;
    ListingResult result;
    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(path).toStdString()), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // symlink_status() looks at the entry itself; status() would follow a link and report its
        // target's kind, and walk() would then enter linked folders.
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        DirectoryLister::EntryKind kind = DirectoryLister::EntryKind::other;
        if (fs::is_symlink(status))
            kind = DirectoryLister::EntryKind::link;
        else if (fs::is_directory(status))
            kind = DirectoryLister::EntryKind::directory;
        else if (fs::is_regular_file(status))
            kind = DirectoryLister::EntryKind::file;
        const QString entryPath = QFile::decodeName(QByteArray::fromStdString(it->path().native()));
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().native()));
        result.entries.append({entryPath, name, kind});
    }
    // Entries gathered before the failure stay in the result, but list() throws on the error, so a
    // partial listing never reaches walk().
    if (ec)
        result.error = QString::fromLocal8Bit(ec.message().c_str());
    return result;
}

class SystemDirectoryLister final : public DirectoryLister {
public:
    bool isDirectory(const QString& path) const override { return QFileInfo(path).isDir(); }

    QCoro::Task<QList<Entry>> list(QString path) const override
    {
        // The future is named: the co_await rule in the code map.
        QFuture<ListingResult> listing = QtConcurrent::run([path] { return listNow(path); });
        const ListingResult result = co_await listing;
        if (result.error)
            throw DirectoryListingError(path, *result.error);
        co_return result.entries;
    }
};

struct ReadResult {
    QByteArray bytes;
    std::optional<QString> error;
};

QCoro::Task<QByteArray> readFileBytes(QString path)
{
    QFuture<ReadResult> reading = QtConcurrent::run([path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return ReadResult{{}, file.errorString()};
        // readAll() has no error result of its own and may return only part of the file, so the
        // file's error state is checked afterwards.
        ReadResult read{file.readAll(), std::nullopt};
        if (file.error() != QFileDevice::NoError)
            read.error = file.errorString();
        return read;
    });
    const ReadResult result = co_await reading;
    if (result.error)
        throw FileReadError(path, *result.error);
    co_return result.bytes;
}

DroppedFile droppedFile(ByteReader reader, const QString& fileName, QStringList relativePath)
{
    // Splits a leading order number from the name; both go into the DroppedFile.
    ParsedTrackName parsed = parseOrderedFilename(fileName);
    return {std::move(reader), std::move(parsed.displayName), std::move(relativePath), parsed.order};
}

QString baseName(const QString& path)
{
    // cleanPath() drops a trailing slash, after which fileName() would be empty: "/music/Latin/"
    // gives "Latin".
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// Depth first, one folder at a time, in the file system's order. Symbolic links are skipped so a
// link cannot pull in files from outside the drop or loop back into it.
QCoro::Task<void> walk(QString directory, QStringList relativePath, QList<DroppedFile>& out,
                       const DirectoryLister& lister)
{
    // A path that is missing or no directory adds nothing and is no error. This test follows
    // links, so a linked folder that was itself dropped is walked, while links found inside a
    // folder are skipped below.
    if (!lister.isDirectory(directory))
        co_return;
    const QList<DirectoryLister::Entry> entries = co_await lister.list(directory);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The reference stays valid across the co_await below because `entries` lives in this
        // coroutine's frame and is not changed.
        const DirectoryLister::Entry& entry = entries.at(i);
        if (entry.kind == DirectoryLister::EntryKind::directory) {
            // Each subfolder gets its own copy, so siblings do not see each other's names. For
            // "Latin" holding "Cuban/a.mp3", the file's relative path is {"Latin", "Cuban"}.
            QStringList childPath = relativePath;
            childPath.append(entry.name);
            co_await walk(entry.path, std::move(childPath), out, lister);
        } else if (entry.kind == DirectoryLister::EntryKind::file && hasAudioExtension(entry.name)) {
            out.append(droppedFile(fileByteReader(entry.path), entry.name, relativePath));
        }
    }
}

} // namespace

DirectoryListingError::DirectoryListingError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Cannot list %1: %2").arg(path, reason).toStdString())
    , m_path(path)
    , m_reason(reason)
{
}

FileReadError::FileReadError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, reason).toStdString())
    , m_path(path)
{
}

const DirectoryLister& systemDirectoryLister()
{
    static const SystemDirectoryLister lister;
    return lister;
}

bool hasAudioExtension(const QString& fileName)
{
    static const QStringList audio = {
        QStringLiteral(".mp3"), QStringLiteral(".m4a"), QStringLiteral(".mp4"),  QStringLiteral(".wav"),
        QStringLiteral(".flac"), QStringLiteral(".ogg"), QStringLiteral(".oga"), QStringLiteral(".aac"),
        QStringLiteral(".opus"), QStringLiteral(".wma"), QStringLiteral(".aiff"), QStringLiteral(".aif"),
    };
    // Lower-cased to match the list, so "A.MP3" counts as audio.
    const QString extension = fileExtension(fileName).toLower();
    return !extension.isEmpty() && audio.contains(extension);
}

ByteReader fileByteReader(const QString& path)
{
    // The lambda only forwards: a coroutine lambda's captures would dangle once the lambda is gone.
    return [path] { return readFileBytes(path); };
}

QCoro::Task<QList<DroppedFile>> expandDrop(QList<DropItem> items, const DirectoryLister& lister)
{
    QList<DroppedFile> out;
    for (const DropItem& item : items) {
        // With no path there is no name to check, so the item skips the extension test.
        if (item.path.isEmpty()) {
            out.append(droppedFile(item.readBytes, QString(), {}));
            continue;
        }
        // Tested before the extension, so a folder called "mix.mp3" is walked and not taken for a
        // file.
        if (lister.isDirectory(item.path)) {
            // The path is built first: the co_await rule in the code map.
            QStringList topPath(baseName(item.path));
            co_await walk(item.path, std::move(topPath), out, lister);
            continue;
        }
        // Without a slash lastIndexOf() gives -1, and mid(0) keeps the whole path.
        const QString fileName = item.path.mid(item.path.lastIndexOf(u'/') + 1);
        if (hasAudioExtension(item.path) || hasAudioExtension(fileName))
            out.append(droppedFile(item.readBytes, fileName, {}));
    }
    co_return out;
}

QCoro::Task<QList<DroppedFile>> expandDirectoryPath(QString path, const DirectoryLister& lister)
{
    // Lives in this frame until walk() has finished, as walk() appends to it by reference.
    QList<DroppedFile> out;
    QStringList topPath(baseName(path));
    co_await walk(path, std::move(topPath), out, lister);
    co_return out;
}

} // namespace fc
