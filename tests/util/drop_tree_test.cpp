// Expanding dropped files and folders over a real temporary folder tree.
#include "util/library/drop_tree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <tuple>
#include <utility>

namespace {

// One expanded file reduced to the fields these tests compare. The reader is left out, because a
// callable has no useful equality; tests that care about the bytes run the reader themselves.
struct Seen {
    QString name;
    QStringList relativePath;
    std::optional<std::int64_t> order;

    // Compares name, path and order together, so a file whose number was not parsed (no order)
    // differs from one with order 1 even when the names agree.
    friend bool operator==(const Seen&, const Seen&) = default;
    // GoogleTest finds this by argument-dependent lookup when a comparison fails, so a mismatch in
    // a vector prints as "Mix/Sub : b.FLAC" or "Mix : Intro.mp3 #1" instead of raw bytes.
    friend void PrintTo(const Seen& s, std::ostream* os)
    {
        *os << s.relativePath.join(u'/').toStdString() << " : " << s.name.toStdString();
        if (s.order)
            *os << " #" << *s.order;
    }
};

std::vector<Seen> seen(const QList<fc::DroppedFile>& files)
{
    std::vector<Seen> out;
    for (const auto& f : files)
        out.push_back({f.name, f.relativePath, f.order});
    return out;
}

// Listing order is the file system's; compare folder contents without it.
std::vector<Seen> sorted(std::vector<Seen> items)
{
    // The order number takes no part in the sort, so two items with equal path and name would land
    // in an unspecified order. The expected contents of "Mix" have no such pair. A shorter path
    // sorts before its extension, so files in {"Mix"} come before those in {"Mix", "Sub"}.
    std::sort(items.begin(), items.end(), [](const Seen& a, const Seen& b) {
        return std::tie(a.relativePath, a.name) < std::tie(b.relativePath, b.name);
    });
    return items;
}

// Runs a task to its end on a nested event loop and rethrows its failure (QCoro::waitFor alone
// would swallow it and never return).
template <class T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> captured(QCoro::Task<T> task)
{
    // The failure is turned into a value inside the coroutine, so the task that is waited for
    // completes normally in both cases. Exactly one half of the pair is set: a result with a null
    // exception pointer, or no result with the exception.
    try {
        co_return std::pair<std::optional<T>, std::exception_ptr>{co_await std::move(task), nullptr};
    } catch (...) {
        co_return std::pair<std::optional<T>, std::exception_ptr>{std::nullopt, std::current_exception()};
    }
}

template <class T>
T run(QCoro::Task<T> task)
{
    // The wrapper takes the task by value and is moved into, so the coroutine frame owns it for as
    // long as the nested loop runs.
    auto [value, error] = QCoro::waitFor(captured(std::move(task)));
    if (error)
        std::rethrow_exception(error);
    // Reached only without an error, when the optional holds a value, so dereferencing it is
    // valid.
    return std::move(*value);
}

fc::ByteReader constantReader(QByteArray bytes)
{
    // The outer lambda is no coroutine itself: it passes its bytes by value to a capture-free
    // inner coroutine. The frame then holds its own copy. A coroutine lambda that used its
    // captures would read them through the closure, which may be gone before the task resumes. The
    // reader can be called repeatedly, with the same bytes each time.
    return [bytes]() -> QCoro::Task<QByteArray> { return [](QByteArray b) -> QCoro::Task<QByteArray> { co_return b; }(bytes); };
}

// GoogleTest builds a new fixture for each test, so every test gets its own temporary tree and may
// change it without affecting the others.
class DropTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here leaves SetUp and the test body is then skipped, so no test runs
        // against a half-built tree.
        ASSERT_TRUE(m_dir.isValid());
        const QDir root(m_dir.path());
        // Creates the missing parents as well, so "Mix" needs no call of its own.
        ASSERT_TRUE(root.mkpath(QStringLiteral("Mix/Sub")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("Other")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("Empty")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("Texts")));
        write(QStringLiteral("Mix/01 - Intro.mp3"), "intro");
        write(QStringLiteral("Mix/notes.txt"), "notes");
        write(QStringLiteral("Mix/._take.mp3"), "take");
        write(QStringLiteral("Mix/.mp3"), "hidden");
        write(QStringLiteral("Mix/Sub/b.FLAC"), "flac");
        write(QStringLiteral("Mix/Zed.wav"), "wav");
        write(QStringLiteral("Other/c.mp3"), "c");
        write(QStringLiteral("Texts/readme.md"), "md");
        write(QStringLiteral("song.mp3"), "song");
        write(QStringLiteral("cover.jpg"), "jpg");
        // The target comes first and the link second. The link has an audio extension and
        // "LinkedDir" leads to a folder holding c.mp3, so following either one would add an extra
        // file to the result.
        ASSERT_TRUE(QFile::link(path(QStringLiteral("Other/c.mp3")), path(QStringLiteral("Mix/linked.mp3"))));
        ASSERT_TRUE(QFile::link(path(QStringLiteral("Other")), path(QStringLiteral("Mix/LinkedDir"))));
    }

    // Only joins the names and does not look at the disk, so it also serves for files that are
    // meant to be missing.
    QString path(const QString& relative) const { return m_dir.filePath(relative); }

    void write(const QString& relative, const QByteArray& bytes)
    {
        // A failed open returns from this helper only, yet it still counts as a fatal failure of
        // the test. The file is flushed and closed when the object goes out of scope, before
        // anything reads it back.
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    fc::DropItem item(const QString& relative) const
    {
        // The name is the part after the last slash: "gone/07 - Vanished.MP3" gives "07 -
        // Vanished.MP3". A trailing slash would give an empty name, so callers pass none. The
        // reader's bytes differ from everything written to disk, so the two sources cannot be
        // confused.
        return {path(relative), relative.section(u'/', -1), constantReader("item's own bytes")};
    }

    // Sorted expectation of the folder "Mix": links, text files and the nameless ".mp3" are left out.
    static std::vector<Seen> mixContents()
    {
        // "01 - Intro.mp3" is expected as name "Intro.mp3" with order 1; the other names carry no
        // leading number and so have no order. The relative path starts with the dropped folder's
        // own name.
        return sorted({{QStringLiteral("Intro.mp3"), {QStringLiteral("Mix")}, 1},
                       {QStringLiteral("._take.mp3"), {QStringLiteral("Mix")}, std::nullopt},
                       {QStringLiteral("Zed.wav"), {QStringLiteral("Mix")}, std::nullopt},
                       {QStringLiteral("b.FLAC"), {QStringLiteral("Mix"), QStringLiteral("Sub")}, std::nullopt}});
    }

    QTemporaryDir m_dir;
};

// Lists in name order, so the walk's own order can be checked.
class SortedLister final : public fc::DirectoryLister {
public:
    bool isDirectory(const QString& path) const override { return fc::systemDirectoryLister().isDirectory(path); }
    // The path is taken by value because a coroutine may outlive a caller's temporary.
    QCoro::Task<QList<Entry>> list(QString path) const override
    {
        QList<Entry> entries = co_await fc::systemDirectoryLister().list(path);
        // QString compares by UTF-16 code unit, so "." comes before digits, digits before capitals
        // and capitals before small letters. That is why "linked.mp3" follows "Zed.wav".
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        co_return entries;
    }
};

// Fails the listing of one folder, as a folder without read permission would.
class FailingLister final : public fc::DirectoryLister {
public:
    explicit FailingLister(QString failing)
        : m_failing(std::move(failing))
    {
    }
    // The failing folder still reports itself as a folder, so the walk gets as far as listing it.
    bool isDirectory(const QString& path) const override { return fc::systemDirectoryLister().isDirectory(path); }
    QCoro::Task<QList<Entry>> list(QString path) const override
    {
        // Both paths are cleaned first, so a trailing or doubled slash cannot make the comparison
        // miss. The exception is kept in the task and surfaces where the walk awaits it.
        if (QDir::cleanPath(path) == QDir::cleanPath(m_failing))
            throw fc::DirectoryListingError(path, QStringLiteral("Permission denied"));
        co_return co_await fc::systemDirectoryLister().list(path);
    }

private:
    QString m_failing;
};

} // namespace

TEST_F(DropTree, DroppedFolderIsWalkedDepthFirstForAudioOnly)
{
    EXPECT_EQ(sorted(seen(run(fc::expandDrop({item(QStringLiteral("Mix"))})))), mixContents());

    // Listed as "._take.mp3", ".mp3", "01 - Intro.mp3", "LinkedDir", "Sub", "Zed.wav", "linked.mp3",
    // "notes.txt": the sub-folder is walked where it stands in the listing.
    const SortedLister lister;
    const std::vector<Seen> inOrder{
        {QStringLiteral("._take.mp3"), {QStringLiteral("Mix")}, std::nullopt},
        {QStringLiteral("Intro.mp3"), {QStringLiteral("Mix")}, 1},
        {QStringLiteral("b.FLAC"), {QStringLiteral("Mix"), QStringLiteral("Sub")}, std::nullopt},
        {QStringLiteral("Zed.wav"), {QStringLiteral("Mix")}, std::nullopt},
    };
    EXPECT_EQ(seen(run(fc::expandDrop({item(QStringLiteral("Mix"))}, lister))), inOrder);
}

TEST_F(DropTree, ItemsKeepDropOrder)
{
    const QList<fc::DropItem> items{
        item(QStringLiteral("song.mp3")),
        item(QStringLiteral("cover.jpg")), // not audio
        {QString(), QStringLiteral("memory.mp3"), constantReader("in memory")}, // kept, with an empty name
        item(QStringLiteral("Empty")),
        item(QStringLiteral("Texts")),
        item(QStringLiteral("gone/07 - Vanished.MP3")), // names nothing any more: taken by its name
        item(QStringLiteral("Mix")),
    };
    const auto files = run(fc::expandDrop(items));
    auto all = seen(files);
    // Three loose files and four from "Mix"; the picture, the empty folder and the text folder add
    // nothing. The check is fatal because the iterator arithmetic below needs at least three
    // elements.
    ASSERT_EQ(all.size(), 7u);
    const std::vector<Seen> loose{{QStringLiteral("song.mp3"), {}, std::nullopt},
                                  {QString(), {}, std::nullopt},
                                  {QStringLiteral("Vanished.MP3"), {}, 7}};
    // The first three are compared unsorted, since drop order is the point here. Only the part
    // from "Mix" is sorted, its order being up to the file system.
    EXPECT_EQ(std::vector<Seen>(all.begin(), all.begin() + 3), loose);
    EXPECT_EQ(sorted(std::vector<Seen>(all.begin() + 3, all.end())), mixContents());

    // Loose items keep their own readers; walked files read from disk when asked.
    EXPECT_EQ(run(files[1].readBytes()), QByteArray("in memory"));
    // The line above already proves that "b.FLAC" is present, so this loop cannot pass by finding
    // nothing. Getting "flac" rather than the item's own bytes shows that the file was read from
    // disk.
    for (const auto& f : files) {
        if (f.name == QStringLiteral("b.FLAC")) {
            EXPECT_EQ(run(f.readBytes()), QByteArray("flac"));
        }
    }
}

TEST_F(DropTree, PickedFolder)
{
    // The trailing slash must not produce an empty folder name: the paths still begin with "Mix".
    EXPECT_EQ(sorted(seen(run(fc::expandDirectoryPath(path(QStringLiteral("Mix/")))))), mixContents());
    EXPECT_TRUE(run(fc::expandDirectoryPath(path(QStringLiteral("Vanished")))).isEmpty());
    EXPECT_TRUE(run(fc::expandDirectoryPath(path(QStringLiteral("Empty")))).isEmpty());
    EXPECT_TRUE(run(fc::expandDirectoryPath(path(QStringLiteral("Texts")))).isEmpty());
}

TEST_F(DropTree, UnlistableFolderFailsTheWholeExpansion)
{
    // The failure sits one level below the dropped folder, so it has to travel up through the
    // walk. The loose song before it is not returned as a partial result.
    const FailingLister lister(path(QStringLiteral("Mix/Sub")));
    EXPECT_THROW(run(fc::expandDrop({item(QStringLiteral("song.mp3")), item(QStringLiteral("Mix"))}, lister)),
                 fc::DirectoryListingError);
    EXPECT_THROW(run(fc::expandDirectoryPath(path(QStringLiteral("Mix")), lister)),
                 fc::DirectoryListingError);
    // Other folders are unaffected.
    EXPECT_EQ(run(fc::expandDirectoryPath(path(QStringLiteral("Other")), lister)).size(), 1);
}

TEST_F(DropTree, ReadingAVanishedFileFailsOnlyWhenRead)
{
    // Building the reader for a missing file must not throw; the error comes out of the task once
    // it is run.
    const fc::ByteReader reader = fc::fileByteReader(path(QStringLiteral("nothing-here.mp3")));
    EXPECT_THROW(run(reader()), fc::FileReadError);
}

TEST(AudioExtension, LowerCasedExtensionAfterTheLastPoint)
{
    // A point at the very start does not begin an extension, so ".mp3" is refused while
    // "._take.mp3", with a later point, is accepted. In "a.mp3.txt" only "txt" counts.
    const struct {
        const char* name;
        bool audio;
    } cases[] = {
        {"a.mp3", true},   {"a.M4A", true},   {"a.mp4", true},   {"a.wav", true},       {"a.flac", true},
        {"a.ogg", true},   {"a.oga", true},   {"a.aac", true},   {"a.opus", true},      {"a.wma", true},
        {"a.aiff", true},  {"a.AIF", true},   {"._take.mp3", true}, {".mp3", false},    {"mp3", false},
        {"a.mp3.txt", false}, {"a.jpg", false}, {"a.", false},   {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fc::hasAudioExtension(QString::fromUtf8(c.name)), c.audio) << c.name;
}
