// The system file picker through the real Qt file dialog: accepted, cancelled, and left open while
// the window that asked goes away. Each pick must end, so the screen that waits on it goes on.
#include "file_dialogs.h"
#include "ui/pickers/file_picker.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace fc::test {
namespace {

// Each test starts a pick as a coroutine, works the dialog from the same thread and then lets the
// event loop run until the pick has ended. The window is held by pointer so that a test can
// destroy it in the middle of a pick. Members go in reverse order: the picker, the window, then
// the folder with its files.
class FilePickerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a folder.
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }

    // The file is closed when the local object goes, and its full path is returned, ready to be
    // given to the dialog.
    QString file(const QString& name)
    {
        QFile out(dir.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("bytes");
        return out.fileName();
    }

    // Runs the loop until the pick has ended.
    template <class T>
    static bool ends(const std::optional<T>& outcome)
    {
        // A pick that never ends gives false after 5 seconds, so the test fails instead of
        // hanging.
        return QTest::qWaitFor([&] { return outcome.has_value(); }, 5000);
    }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    ui::DialogFilePicker picker;
};

TEST_F(FilePickerDialogTest, TheDialogHandsOverWhatWasPickedAndGoesAway)
{
    const QString song = file(QStringLiteral("song.mp3"));
    ui::FilePickRequest request;
    request.title = QStringLiteral("Pick");
    request.extensions = {QStringLiteral("mp3")};
    request.filterName = QStringLiteral("Audio");
    // The outer optional tells that the pick has ended, the inner one whether anything was picked.
    std::optional<std::optional<QList<DropItem>>> picked;
    // The coroutine reaches its captures through the lambda object, so the lambda is a named local
    // that outlives the pick; a temporary would be gone when the coroutine resumes.
    auto pickRun = [&]() -> QCoro::Task<> { picked = co_await picker.pickFiles(window.get(), request); };
    auto pick = pickRun();
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Pick"));
    ASSERT_TRUE(acceptFileDialog(dialog, song));
    ASSERT_TRUE(ends(picked));
    ASSERT_TRUE(picked->has_value());
    ASSERT_EQ((*picked)->size(), 1);
    EXPECT_EQ((*picked)->first().path, song);
    EXPECT_EQ((*picked)->first().name, QStringLiteral("song.mp3"));
    // The dialog may outlast the result for a moment, so its removal is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->findChildren<QFileDialog*>().isEmpty(); }, 5000)) << "the dialog stays";

    // A folder.
    std::optional<std::optional<QString>> folder;
    auto pickFolderRun = [&]() -> QCoro::Task<> { folder = co_await picker.pickDirectory(window.get(), QStringLiteral("Folder")); };
    auto pickFolder = pickFolderRun();
    // The folder has to exist before the dialog is asked to accept it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Album")));
    ASSERT_TRUE(acceptFileDialog(shownFileDialog(), dir.filePath(QStringLiteral("Album"))));
    ASSERT_TRUE(ends(folder));
    EXPECT_EQ(*folder, std::optional<QString>(dir.filePath(QStringLiteral("Album"))));
}

TEST_F(FilePickerDialogTest, ACancelledDialogAndOneWhoseWindowWentAwayEndTheirPickWithNothing)
{
    std::optional<std::optional<QList<DropItem>>> cancelled;
    // Shared by the first and the third pick, which hold it by reference.
    const ui::FilePickRequest request{.title = QStringLiteral("Pick")};
    auto firstRun = [&]() -> QCoro::Task<> { cancelled = co_await picker.pickFiles(window.get(), request); };
    auto first = firstRun();
    ASSERT_TRUE(cancelFileDialog(shownFileDialog()));
    ASSERT_TRUE(ends(cancelled));
    EXPECT_FALSE(cancelled->has_value());

    // Escape closes it too.
    std::optional<std::optional<QString>> escaped;
    auto secondRun = [&]() -> QCoro::Task<> { escaped = co_await picker.pickDirectory(window.get(), QStringLiteral("Folder")); };
    auto second = secondRun();
    ASSERT_NE(shownFileDialog(), nullptr);
    QTest::keyClick(shownFileDialog(), Qt::Key_Escape);
    ASSERT_TRUE(ends(escaped));
    EXPECT_FALSE(escaped->has_value());

    std::optional<std::optional<QList<DropItem>>> orphaned;
    auto thirdRun = [&]() -> QCoro::Task<> { orphaned = co_await picker.pickFiles(window.get(), request); };
    auto third = thirdRun();
    ASSERT_NE(shownFileDialog(), nullptr);
    // The dialog is a child of the window and is destroyed with it, so nobody accepts or cancels
    // it, and the pick must still end.
    window.reset();
    ASSERT_TRUE(ends(orphaned));
    EXPECT_FALSE(orphaned->has_value());
    EXPECT_EQ(shownFileDialog(), nullptr);
}

} // namespace
} // namespace fc::test
