// Full-screen keys: F11 toggles once per press, Escape leaves full screen and otherwise reaches the
// focused field, and requests during a change are swallowed.
#include "app/full_screen.h"
#include "app/full_screen_keys.h"
#include "util/detached_task.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <stdexcept>

using fc::FullScreenController;

namespace {

// A window double: records requests; answers at once, or holds the answer until release().
class WindowDouble : public QObject {
    Q_OBJECT
public:
    // Filled before the answer is decided, so requests that fail, wait or are refused are listed
    // too.
    QList<bool> requests;
    bool holdAnswers = false;
    bool failAnswers = false;
    bool refuseAnswers = false;

    // The flags are read when a request runs, in a fixed order: failing comes before holding, and
    // refusal is looked at last, after a held answer is released. The coroutine reaches the double
    // through the lambda's capture, so the lambda must outlive a suspended call.
    FullScreenController::WindowRequest request()
    {
        return [this](bool fullScreen) -> QCoro::Task<bool> {
            requests.append(fullScreen);
            if (failAnswers)
                throw std::runtime_error("the window is gone");
            if (holdAnswers)
                co_await qCoro(this, &WindowDouble::released);
            co_return !refuseAnswers;
        };
    }
    void release() { emit released(); }

signals:
    void released();
};

// Shows which keys get past the application's event filter: a key the filter consumes never
// reaches keyPressEvent and is missing from the list.
class KeyRecorder : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys.append(event->key());
        QLineEdit::keyPressEvent(event);
    }
};

// Records what escapes detached tasks while alive.
struct FailureRecorder {
    QStringList texts;
    // The handler captures this recorder and is shared by the whole program, so the destructor has
    // to replace it with an empty one before the recorder is gone. Rethrowing the exception_ptr is
    // how the handler gets at the message, which it stores as "context: message".
    FailureRecorder()
    {
        fc::setDetachedFailureHandler([this](const std::exception_ptr& error, const QString& context) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                texts.append(context + QStringLiteral(": ") + QString::fromUtf8(e.what()));
            }
        });
    }
    ~FailureRecorder() { fc::setDetachedFailureHandler({}); }
};

// Member order matters: the controller is built from the window's request function and the filter
// from the controller, and they are destroyed in reverse. The field is a child of top, which
// deletes it.
struct Fixture {
    WindowDouble window;
    FullScreenController controller{window.request()};
    QWidget top;
    KeyRecorder* field = new KeyRecorder(&top);
    fc::ui::FullScreenKeyFilter filter{controller};

    Fixture()
    {
        auto* layout = new QVBoxLayout(&top);
        layout->addWidget(field);
        // Installed on the application, the filter sees a key before the focused widget does,
        // which is what lets Escape be stopped short of the field.
        qApp->installEventFilter(&filter);
        top.show();
        top.activateWindow();
        field->setFocus();
        QApplication::setActiveWindow(&top);
    }
    // Runs before the members are destroyed, so the application stops using the filter while it
    // and its controller still exist.
    ~Fixture() { qApp->removeEventFilter(&filter); }
};

} // namespace

TEST(FullScreenKeys, F11TogglesOncePerPressAndIgnoresRepeats)
{
    Fixture f;
    QTest::keyPress(f.field, Qt::Key_F11);
    // Built by hand to set the auto-repeat flag, as a held key would. The two repeats leave the
    // request list at one entry, while the later separate press adds the second.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier, QString(), /*autorep=*/true);
    QApplication::sendEvent(f.field, &repeat);
    QApplication::sendEvent(f.field, &repeat);
    EXPECT_TRUE(f.controller.isFullScreen());
    EXPECT_EQ(f.window.requests, (QList<bool>{true}));
    QTest::keyPress(f.field, Qt::Key_F11);
    EXPECT_FALSE(f.controller.isFullScreen());
    EXPECT_EQ(f.window.requests, (QList<bool>{true, false}));
}

TEST(FullScreenKeys, EscapeLeavesFullScreenOrReachesTheField)
{
    Fixture f;
    QTest::keyPress(f.field, Qt::Key_Escape); // windowed: the field gets it
    EXPECT_EQ(f.field->keys, (QList<int>{Qt::Key_Escape}));
    EXPECT_TRUE(f.window.requests.isEmpty());

    QTest::keyPress(f.field, Qt::Key_F11);
    ASSERT_TRUE(f.controller.isFullScreen());
    // The Escape pressed while windowed is already in the list and would hide whether the next one
    // was stopped.
    f.field->keys.clear();
    QTest::keyPress(f.field, Qt::Key_Escape); // full screen: Escape leaves it and stops there
    EXPECT_FALSE(f.controller.isFullScreen());
    EXPECT_TRUE(f.field->keys.isEmpty());
    EXPECT_EQ(f.window.requests, (QList<bool>{true, false}));
}

TEST(FullScreenKeys, ASecondF11WhileEnteringIsSwallowed)
{
    Fixture f;
    f.window.holdAnswers = true;
    QTest::keyPress(f.field, Qt::Key_F11);
    EXPECT_TRUE(f.controller.changeInProgress());
    // This press arrives while the first answer is held. It is dropped, not queued: after the
    // release the window is still full screen and has had a single request.
    QTest::keyPress(f.field, Qt::Key_F11);
    f.window.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.controller.changeInProgress(); }, 2000));
    EXPECT_TRUE(f.controller.isFullScreen());
    EXPECT_EQ(f.window.requests, (QList<bool>{true}));
}

TEST(FullScreenKeys, AWindowThatFailsDoesNotBlockLaterRequests)
{
    Fixture f;
    FailureRecorder failures;
    f.window.failAnswers = true;
    QTest::keyPress(f.field, Qt::Key_F11);
    EXPECT_FALSE(f.controller.changeInProgress());
    // The second request is false, so the first one's exception left the flag at full screen and
    // ended the change. Had the change stayed open, this press would have been swallowed.
    QTest::keyPress(f.field, Qt::Key_F11);
    EXPECT_EQ(f.window.requests, (QList<bool>{true, false}));
    EXPECT_EQ(failures.texts, (QStringList{"full screen: the window is gone", "full screen: the window is gone"}));
}

// A refusal is not only logged: it leaves the key's detached change as a failure, which the crash
// hooks report. The flag keeps the requested value and the next press is served.
TEST(FullScreenKeys, ARefusedChangeIsPassedOnAsAFailure)
{
    Fixture f;
    FailureRecorder failures;
    f.window.refuseAnswers = true;
    QTest::keyPress(f.field, Qt::Key_F11);
    EXPECT_TRUE(f.controller.isFullScreen());
    EXPECT_FALSE(f.controller.changeInProgress());
    EXPECT_EQ(failures.texts, QStringList{"full screen: the window refused to enter full screen"});

    QTest::keyPress(f.field, Qt::Key_Escape);
    EXPECT_FALSE(f.controller.isFullScreen());
    // value(1) gives an empty string when there is no second entry, so a missing report fails the
    // comparison instead of indexing past the end.
    EXPECT_EQ(failures.texts.value(1), "full screen: the window refused to leave full screen");
    EXPECT_EQ(f.window.requests, (QList<bool>{true, false}));
}

#include "full_screen_test.moc"
