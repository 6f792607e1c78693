// Notices, sheets and prompts, in an offscreen window with virtual time and animations off.
#include "test_support.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/theme/app_theme.h"
#include "util/log.h"
#include "virtual_time.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

// Only the tone is set and no action is given, so whether such a notice shows depends on the tone
// alone.
SnackBarOptions toned(AppToast tone)
{
    SnackBarOptions options;
    options.tone = tone;
    return options;
}

// The tone stays at its default, which the first test expects to look like info, so a notice built
// here is up because of its action and not because of its tone.
SnackBarOptions withAction(const QString& label, std::function<void()> onAction)
{
    SnackBarOptions options;
    options.actionLabel = label;
    options.onAction = std::move(onAction);
    return options;
}

// The submit label keeps its default, which the prompt test expects to read "Save".
PromptOptions initially(const QString& text)
{
    PromptOptions options;
    options.initial = text;
    return options;
}

// Members are built in this order and destroyed in reverse: the driver needs the time, and the
// host needs the root, the time and the driver, so the host goes before all three. The page is a
// child of the root, which deletes it. Being built before the constructor's body runs, it is shown
// together with the root.
struct Window : ::testing::Test {
    Window()
    {
        AnimationDriver::setAnimationsEnabled(false);
        // Expected positions below are worked out from this size: 85 % of 600 is the 510 a sheet
        // may take, and 800 - 48 is the width of a notice.
        root.resize(800, 600);
        root.show();
    }
    // The setting belongs to the class and not to this fixture's driver, so it would carry over
    // into later tests of the same process.
    ~Window() override { AnimationDriver::setAnimationsEnabled(true); }

    // The clock moves only when a test calls advance, so 30 seconds pass at once and a limit can
    // be checked to the millisecond.
    fc::test::VirtualTime time;
    AnimationDriver driver{time};
    QWidget root;
    NoticeHost host{&root, time, driver};
    QWidget* page = new QWidget(&root);
};

using NoticesTest = Window;

TEST_F(NoticesTest, EveryCallLogsButOnlyErrorsAndActionsShow)
{
    // The capture has to exist before the calls whose lines it is asked for.
    fc::log::LogCapture log;
    showAppSnackBar(page, QStringLiteral("Saved"), toned(AppToast::success));
    showAppSnackBar(page, QStringLiteral("FYI"));
    EXPECT_EQ(host.current(), nullptr);
    // The tag is cut off before the tone, so it matches both lines, and they are compared in the
    // order of the calls.
    EXPECT_EQ(log.withTag(QStringLiteral("[snackbar/")),
              (QStringList{QStringLiteral("[snackbar/success] Saved"), QStringLiteral("[snackbar/info] FYI")}));

    bool undone = false;
    showAppSnackBar(page, QStringLiteral("Removed"), withAction(QStringLiteral("Undo"), [&] { undone = true; }));
    ASSERT_NE(host.current(), nullptr);
    const NoticeColors info = host.current()->colors();
    const AppTheme theme = buildAppTheme(kBrandSeed);
    EXPECT_EQ(info, (NoticeColors{theme.colors.surfaceContainerHighest, theme.colors.onSurface, theme.accent.accentText}));
    EXPECT_EQ(host.current()->findChild<QLabel*>(QStringLiteral("noticeIcon")), nullptr);
    time.advance(std::chrono::seconds(30)); // an action keeps it up
    ASSERT_NE(host.current(), nullptr);
    // One click has to do two things: run the callback and take the notice down.
    QTest::mouseClick(host.current()->findChild<QPushButton*>(QStringLiteral("noticeAction")), Qt::LeftButton);
    EXPECT_TRUE(undone);
    EXPECT_EQ(host.current(), nullptr);
}

TEST_F(NoticesTest, ErrorShowsInErrorColoursClosesAfterThreeSecondsAndIsReplaced)
{
    showAppSnackBar(page, QStringLiteral("First failed"), toned(AppToast::error));
    // A QPointer turns null when its object is deleted, so the check further down proves that the
    // first notice is gone and not merely hidden.
    QPointer<NoticeBar> first = host.current();
    ASSERT_TRUE(first);
    const AppTheme theme = buildAppTheme(kBrandSeed);
    EXPECT_EQ(first->colors(), (NoticeColors{theme.colors.errorContainer, theme.colors.onErrorContainer, theme.colors.onErrorContainer}));
    EXPECT_NE(first->findChild<QLabel*>(QStringLiteral("noticeIcon")), nullptr);
    // At a width of 800 the margins are 24 at each side and 20 below. A notice 50 high, for
    // example, would lie at y = 600 - 20 - 50 = 530 and be 800 - 48 = 752 wide.
    EXPECT_EQ(first->geometry(), QRect(24, 600 - 20 - first->height(), 800 - 48, first->height()));

    // The first notice has used 2000 of its 3000 ms when the second replaces it.
    time.advance(std::chrono::milliseconds(2000));
    showAppSnackBar(page, QStringLiteral("Second failed"), toned(AppToast::error));
    NoticeBar* second = host.current();
    ASSERT_NE(second, first.data());
    // deleteLater waits for an event loop, and none is running in the test, so the pending
    // deletions are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first); // the first left; nothing queues up behind the second

    // The second notice came up at 2000 ms, so this reaches 4999, well past the first one's end at
    // 3000. The next millisecond makes 5000, the second one's own end.
    time.advance(std::chrono::milliseconds(2999));
    EXPECT_EQ(host.current(), second); // its own 3 s, not the first's
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(host.current(), nullptr);
}

TEST(NoticeRulesTest, MarginsSwitchAtSixHundred)
{
    // 599 is the last narrow width and 600 the first wide one. The third value is the bottom
    // margin, as the 20 in the geometry check above shows.
    EXPECT_EQ(noticeMargins(599), (NoticeMargins{12, 12, 12}));
    EXPECT_EQ(noticeMargins(600), (NoticeMargins{24, 24, 20}));
    EXPECT_EQ(noticeLogLine(AppToast::error, QStringLiteral("x")), QStringLiteral("[snackbar/error] x"));
}

TEST(NoticeRulesTest, WithoutAHostOnlyLogs)
{
    fc::log::LogCapture log;
    // No NoticeHost is made for this widget. The tone is error, which would show if there were
    // one, so only the missing host keeps the notice away.
    QWidget lonely;
    showAppSnackBar(&lonely, QStringLiteral("Offline"), toned(AppToast::error));
    EXPECT_EQ(log.withTag(QStringLiteral("[snackbar/error]")).size(), 1);
}

// Runs a task to completion into `out` without blocking; the overlays complete it on input.
template <class T>
void collect(QCoro::Task<T>&& task, std::optional<T>& out, bool& done)
{
    // The callback keeps references, so both variables must outlive the task. The value is stored
    // before the flag is set, so a true flag means that the result can be read.
    task.then([&out, &done](T value) {
        out = std::move(value);
        done = true;
    });
}

using PromptTest = Window;

TEST_F(PromptTest, ResultIsTrimmedEmptyOrNothing)
{
    enum class Close { enter, submit, escape, cancel, outside };
    struct Case {
        const char* initial;
        Close close;
        std::optional<QString> expected;
    };
    // Submitting blank text is an answer, the empty string, while leaving the prompt is no answer
    // at all. "   " trims down to the empty string and still counts as submitted. QString compares
    // null and empty as equal, so QString() matches either.
    const Case cases[] = {
        {"  x  ", Close::enter, QStringLiteral("x")},
        {"  x  ", Close::submit, QStringLiteral("x")},
        {"", Close::enter, QString()},
        {"   ", Close::submit, QString()},
        {"keep", Close::escape, std::nullopt},
        {"keep", Close::cancel, std::nullopt},
        {"keep", Close::outside, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.initial);
        // The outer optional is filled once the task has completed; the inner one is the prompt's
        // own answer, empty when it was dismissed.
        std::optional<std::optional<QString>> result;
        bool done = false;
        collect(promptText(page, QStringLiteral("Rename"), initially(QString::fromUtf8(c.initial))), result, done);
        auto* overlay = root.findChild<ModalOverlay*>();
        ASSERT_NE(overlay, nullptr);
        auto* field = overlay->findChild<QLineEdit*>(QStringLiteral("promptField"));
        ASSERT_NE(field, nullptr);
        // The field shows the text with its spaces, so the trimming happens on the way out.
        EXPECT_EQ(field->text(), QString::fromUtf8(c.initial));
        EXPECT_EQ(overlay->findChild<QPushButton*>(QStringLiteral("promptSubmit"))->text(), QStringLiteral("Save"));
        switch (c.close) {
        case Close::enter:
            QTest::keyClick(field, Qt::Key_Return);
            break;
        case Close::submit:
            QTest::mouseClick(overlay->findChild<QPushButton*>(QStringLiteral("promptSubmit")), Qt::LeftButton);
            break;
        case Close::escape:
            QTest::keyClick(field, Qt::Key_Escape);
            break;
        case Close::cancel:
            QTest::mouseClick(overlay->findChild<QPushButton*>(QStringLiteral("promptCancel")), Qt::LeftButton);
            break;
        case Close::outside:
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
            break;
        }
        QCoreApplication::processEvents(); // the awaiting task resumes from the event loop
        // This must stop the test on failure, because the next line reads a result that would not
        // be there.
        ASSERT_TRUE(done);
        EXPECT_EQ(*result, c.expected);
        // The closed overlay has to be gone before the next case, or findChild could return it in
        // place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(root.findChild<ModalOverlay*>(), nullptr);
    }
}

using SheetTest = Window;

TEST_F(SheetTest, CompletesWithTheClosingValueOrNothingAndKeepsToItsWidth)
{
    std::optional<std::optional<int>> result;
    bool done = false;
    // Two sheets are opened with this builder, and each call makes its own button and frame. The
    // button is also the context of the connection, so the handler with its reference to the route
    // ends with the button.
    std::function<QWidget*(SheetRoute&)> builder = [](SheetRoute& route) {
        auto* pick = new QPushButton(QStringLiteral("Pick 7"));
        QObject::connect(pick, &QPushButton::clicked, pick, [&route] { route.close(QVariant(7)); });
        return new AppSheetFrame(QStringLiteral("Choose"), std::nullopt, 0xE429, pick);
    };
    collect(showAppSheet<int>(page, builder), result, done);
    auto* overlay = root.findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    // No width is passed here, so 560 is the default, which leaves (800 - 560) / 2 = 120 pixels at
    // each side.
    EXPECT_EQ(overlay->panel()->width(), 560);
    EXPECT_EQ(overlay->panel()->x(), 120); // centred
    QTest::mouseClick(overlay->findChild<QPushButton*>(), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_TRUE(done);
    EXPECT_EQ(*result, std::optional<int>(7));

    // The result still holds the 7 of the first sheet; the flag is cleared so that it can tell
    // when the second sheet has written its own.
    done = false;
    collect(showAppSheet<int>(page, builder, 440), result, done);
    overlay = root.findChild<ModalOverlay*>(QString(), Qt::FindDirectChildrenOnly);
    // The first sheet's overlay may still await deletion, and the lookup below must find only the
    // second.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    overlay = root.findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->panel()->width(), 440);
    QTest::keyClick(overlay, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_TRUE(done);
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(SheetTest, TallBodyScrollsWithinEightyFivePercent)
{
    auto* body = new QWidget;
    // Far taller than the 600 pixel window, so the sheet can keep to its limit only by scrolling
    // the body.
    body->setMinimumHeight(2000);
    std::optional<std::optional<int>> result;
    bool done = false;
    std::function<QWidget*(SheetRoute&)> builder = [body](SheetRoute&) {
        return new AppSheetFrame(QStringLiteral("Long"), QStringLiteral("Many rows"), 0xE429, body, {new QPushButton(QStringLiteral("Done"))});
    };
    collect(showAppSheet<int>(page, builder), result, done);
    auto* frame = root.findChild<AppSheetFrame*>();
    ASSERT_NE(frame, nullptr);
    // 85 % of the window's 600 pixels is 510.
    EXPECT_LE(frame->height(), 510);
    const QWidget* actions = frame->findChild<QWidget*>(QStringLiteral("sheetActions"));
    EXPECT_FALSE(actions->isHidden());
    EXPECT_LT(actions->geometry().bottom(), frame->height()); // the actions stay in view; the body scrolls
    // Closed here: the task writes into this test's locals when it completes.
    QTest::keyClick(root.findChild<ModalOverlay*>(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}

TEST_F(SheetTest, ItsCloseIsANamedTabStopThatClosesItByKeyOrActionAndTheFocusStartsOnAControl)
{
    installComponentAccessibility();
    root.activateWindow();
    // activateWindow is only a request to the window system, while this sets the active window
    // directly; the checks below depend on keyboard focus.
    QApplication::setActiveWindow(&root);
    enum class Way { returnKey, space, assistivePress };
    for (const Way way : {Way::returnKey, Way::space, Way::assistivePress}) {
        std::optional<std::optional<int>> result;
        bool done = false;
        collect(showAppSheet<int>(page,
                                  [](SheetRoute&) {
                                      auto* body = new QWidget;
                                      auto* layout = new QVBoxLayout(body);
                                      // The field comes before the button, so focus on the button
                                      // shows that the field was passed over and not that the
                                      // button was simply first.
                                      layout->addWidget(new QLineEdit);
                                      layout->addWidget(new QPushButton(QStringLiteral("Pick 7")));
                                      return new AppSheetFrame(QStringLiteral("Choose"), std::nullopt, 0xE429, body);
                                  }),
                result, done);
        auto* overlay = root.findChild<ModalOverlay*>();
        ASSERT_NE(overlay, nullptr);
        // The content asked for no focus: its first control that is not a field has it.
        ASSERT_NE(root.focusWidget(), nullptr);
        // Read as a property because the focused widget's type is not known. A line edit has a
        // text property too, but this one is empty and would not match.
        EXPECT_EQ(root.focusWidget()->property("text").toString(), QStringLiteral("Pick 7"));
        // Back from the content's first control: the sheet's Close, named and a button.
        QTest::keyClick(root.focusWidget(), Qt::Key_Backtab);
        // The first step went from the button back to the line edit, and this one goes on to
        // Close. Each key is sent to the widget that has the focus at that moment.
        QTest::keyClick(root.focusWidget(), Qt::Key_Backtab);
        QWidget* close = root.focusWidget();
        ASSERT_NE(close, nullptr);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(close);
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Close"));
        EXPECT_EQ(node->role(), QAccessible::Button);
        // Going backwards must not lead out of the sheet to something behind it.
        EXPECT_TRUE(overlay->panel()->isAncestorOf(close));
        if (way == Way::returnKey) {
            QDir().mkpath(fc::test::outputDir());
            overlay->panel()->grab().save(QDir(fc::test::outputDir()).filePath(QStringLiteral("sheet-close-focused.png")));
        }
        switch (way) {
        case Way::returnKey: QTest::keyClick(close, Qt::Key_Return); break;
        case Way::space: QTest::keyClick(close, Qt::Key_Space); break;
        // Pressed through the accessibility interface, with no key or mouse event involved.
        case Way::assistivePress: node->actionInterface()->doAction(QAccessibleActionInterface::pressAction()); break;
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(done) << int(way);
        // Close gives no value, just as Escape does.
        EXPECT_EQ(*result, std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A sheet with no control of its own starts on its Close.
    std::optional<std::optional<int>> result;
    bool done = false;
    // The label is returned without an AppSheetFrame around it, yet a Close is still expected.
    collect(showAppSheet<int>(page, [](SheetRoute&) { return new QLabel(QStringLiteral("Nothing to choose")); }), result, done);
    ASSERT_NE(root.focusWidget(), nullptr);
    EXPECT_EQ(root.focusWidget()->accessibleName(), QStringLiteral("Close"));
    // The sheet is closed before the test ends because its task writes into the locals above.
    QTest::keyClick(root.findChild<ModalOverlay*>(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}

} // namespace
