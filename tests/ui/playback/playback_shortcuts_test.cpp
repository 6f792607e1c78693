// The playback keys with real key events through a shown window (offscreen): the order of rules,
// text fields, key-downs only, the studio keys, the shortcuts sheet opened once, the stage view, and
// the keys a focused control uses going to it instead.
#include "ui/playback/playback_shortcuts.h"

#include "audio/queue_fixture.h"
#include "fake_playback_actions.h"
#include "test_support.h"
#include "ui/overlays/app_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QtTest/qtestkeyboard.h>

#include <gtest/gtest.h>

namespace fc::ui {
namespace {

using audio::PlaybackSupport;
using audio::PlayerState;

// Records the keys that reach it. A sink that takes the focus uses none of them and passes each on
// to its parent, as a container or a label does; the window keeps what reaches it.
class KeySink final : public QWidget {
public:
    // The default suits a sink inside the window. The window itself is made with false, so a key
    // that climbs up to it stops there and is counted.
    explicit KeySink(bool passOn = true)
        : m_passOn(passOn)
    {
        setFocusPolicy(Qt::StrongFocus);
    }
    QList<int> received;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        received << event->key();
        // Key events arrive accepted, so without this call the key would end here and the window
        // would never see it.
        if (m_passOn)
            event->ignore();
    }

private:
    bool m_passOn;
};

// Leaves the playing flag at its default; the key rules tested here turn on the item and on how it
// can be played.
PlayerState stateOf(protocol::Ptr<protocol::QueueItem> item, PlaybackSupport support)
{
    return PlayerState({.item = std::move(item), .support = support});
}

// Holds a shown window with a text field and a sink, the two places focus can be, plus the fake
// actions. Each test builds its own PlaybackShortcuts on the window, so it decides how long the
// keys are handled and which sheet opener is used.
class ShortcutsTest : public ::testing::Test {
protected:
    ShortcutsTest()
    {
        root.resize(640, 480);
        // The layout makes the window the parent of the field and the sink, so it deletes them and
        // the plain pointers below need no cleanup.
        auto* column = new QVBoxLayout(&root);
        column->addWidget(field);
        column->addWidget(sink);
        root.show();
        QApplication::setActiveWindow(&root);
        // Focus counts only in an active window. Without this wait focusWidget() could be null and
        // the keys would miss the widget a test chose.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
    }

    // A key goes down and up as the platform delivers it to the window; true when the shortcuts took
    // it: no widget kept it (the focused sink passed it on and the window never received it).
    bool press(int key, Qt::KeyboardModifiers mods = {}, const QString& text = {}, bool repeat = false)
    {
        // Focus and both counts are read before the key goes in, since the key itself may move the
        // focus, as opening the sheet can.
        QWidget* focus = QApplication::focusWidget();
        const qsizetype rootBefore = root.received.size();
        const QString fieldBefore = field->text();
        QWindow* window = root.windowHandle();
        // The event is given to the window and not to a widget, so Qt routes it to the focused
        // control as it does with a real key.
        qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, text, repeat);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, text, repeat);
        QCoreApplication::processEvents();
        // The field keeps what it types, so there the text is the witness: Space turns "" into " "
        // and the result is false. Elsewhere the window's count is: an unused Space passes through
        // the sink, the count goes from 0 to 1, and the result is false. A key that types nothing
        // leaves the field unchanged either way, so for such rows the recorded calls carry the
        // check.
        return focus == field ? field->text() == fieldBefore : root.received.size() == rootBefore;
    }

    KeySink root{false};
    QLineEdit* field = new QLineEdit;
    KeySink* sink = new KeySink;
    test::FakePlaybackActions actions;
    // Ends at once and shows nothing, for tests that are not about the sheet.
    PlaybackShortcuts::SheetOpener noSheet = [](QWidget*) -> QCoro::Task<> { co_return; };
};

TEST_F(ShortcutsTest, KeysFollowTheRulesInOrder)
{
    const auto song = test::song("q1");
    // The random source is what marks a song as drawn. S rerolls this one by its id, q7, while the
    // plain song q1 leaves the key alone.
    const auto random = test::song("q7", 180'000, [](protocol::QueueItem::Fields& f) {
        f.randomSource = std::make_shared<const protocol::QueueRandomSource>(protocol::QueueRandomSource::Fields{
            .kind = protocol::QueueRandomSourceKind::folder, .folderId = "f1", .ownerId = "u1"});
    });
    const PlayerState idle;
    const PlayerState playing = stateOf(song, PlaybackSupport::uploaded);
    const PlayerState streaming = stateOf(song, PlaybackSupport::youtubeRemote);
    const PlayerState unsupported = stateOf(song, PlaybackSupport::unsupported);
    const PlayerState inBreak = stateOf(test::pause("b1"), PlaybackSupport::spacer);
    const PlayerState drawn = stateOf(random, PlaybackSupport::appleMusicRemote);

    // One row is a situation, a key, and two results. Whether the key was taken and what was
    // called are checked apart, so a key swallowed without acting fails as surely as one that acts
    // and is still passed on.
    struct Case {
        const char* name;
        PlayerState state;
        bool room;
        bool inField;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        bool handled;
        QStringList calls;
    };
    const Qt::KeyboardModifiers none{};
    // Neighbouring rows differ in the one condition under test. In a text field Space types but
    // the media keys and Ctrl+K still act. Shift does not stop Space or B, and the keypad flag
    // does not stop 0, but Alt stops ] and Ctrl stops B. Ctrl+K shows the music page first and
    // then focuses the search; outside a room only the search is called.
    const Case cases[] = {
        {"space in a text field", playing, true, true, Qt::Key_Space, none, " ", false, {}},
        {"space with nothing loaded", idle, true, false, Qt::Key_Space, none, " ", false, {}},
        {"space plays or pauses", playing, false, false, Qt::Key_Space, Qt::ShiftModifier, " ", true, {"toggle"}},
        {"space on an unsupported song", unsupported, true, false, Qt::Key_Space, none, " ", false, {}},
        {"] during a break", inBreak, true, false, Qt::Key_BracketRight, none, "]", false, {}},
        {"] on an unsupported song", unsupported, true, false, Qt::Key_BracketRight, none, "]", false, {}},
        {"] with Alt", playing, true, false, Qt::Key_BracketRight, Qt::AltModifier, "]", false, {}},
        {"] outside a room", playing, false, false, Qt::Key_BracketRight, none, "]", false, {}},
        {"] steps up", streaming, true, false, Qt::Key_BracketRight, none, "]", true, {"tempo up"}},
        {"[ steps down", playing, true, false, Qt::Key_BracketLeft, none, "[", true, {"tempo down"}},
        {"[ in a text field", playing, true, true, Qt::Key_BracketLeft, none, "[", false, {}},
        {"keypad 0 resets", playing, true, false, Qt::Key_0, Qt::KeypadModifier, "0", true, {"reset speed"}},
        {"0 during a break", inBreak, true, false, Qt::Key_0, none, "0", false, {}},
        {"right arrow alone", playing, true, false, Qt::Key_Right, none, {}, false, {}},
        {"ctrl+right", playing, true, false, Qt::Key_Right, Qt::ControlModifier, {}, true, {"next"}},
        {"ctrl+left", idle, true, false, Qt::Key_Left, Qt::ControlModifier, {}, true, {"previous"}},
        {"ctrl+right outside a room", playing, false, false, Qt::Key_Right, Qt::ControlModifier, {}, false, {}},
        {"media next outside a room", playing, false, false, Qt::Key_MediaNext, none, {}, false, {}},
        {"media play/pause outside a room", playing, false, false, Qt::Key_MediaTogglePlayPause, none, {}, true, {"toggle"}},
        {"media play key", playing, false, true, Qt::Key_MediaPlay, none, {}, true, {"toggle"}},
        {"media play/pause with nothing loaded", idle, true, false, Qt::Key_MediaTogglePlayPause, none, {}, false, {}},
        {"media previous in a text field", idle, true, true, Qt::Key_MediaPrevious, none, {}, true, {"previous"}},
        {"ctrl+k while typing", playing, true, true, Qt::Key_K, Qt::ControlModifier, {}, true, {"music", "search"}},
        {"meta+k outside a room", idle, false, false, Qt::Key_K, Qt::MetaModifier, {}, true, {"search"}},
        {"k alone", playing, true, false, Qt::Key_K, none, "k", false, {}},
        {"b adds a break", inBreak, true, false, Qt::Key_B, Qt::ShiftModifier, "B", true, {"break"}},
        {"b outside a room", playing, false, false, Qt::Key_B, none, "b", false, {}},
        {"ctrl+b", playing, true, false, Qt::Key_B, Qt::ControlModifier, {}, false, {}},
        {"s on a drawn song", drawn, true, false, Qt::Key_S, none, "s", true, {"reroll q7"}},
        {"s on a chosen song", playing, true, false, Qt::Key_S, none, "s", false, {}},
    };
    root.setFocus();
    for (const Case& c : cases) {
        actions.state = c.state;
        actions.room = c.room;
        actions.calls.clear();
        // Made anew for each row and gone at its end, so exactly one handler is alive per key
        // press. With two alive, a key could be recorded twice.
        PlaybackShortcuts shortcuts(actions, &root, noSheet);
        (c.inField ? static_cast<QWidget*>(field) : sink)->setFocus();
        EXPECT_EQ(press(c.key, c.mods, c.text), c.handled) << c.name;
        EXPECT_EQ(actions.calls, c.calls) << c.name;
        field->clear();
    }
}

TEST_F(ShortcutsTest, OnlyKeyDownsActAndTheHandlerEndsWithItsObject)
{
    actions.state = stateOf(test::song("q1"), PlaybackSupport::uploaded);
    sink->setFocus();
    {
        PlaybackShortcuts shortcuts(actions, &root, noSheet);
        // The last argument marks the key-down as an auto-repeat. It must be passed on as well as
        // not acted on, hence false.
        EXPECT_FALSE(press(Qt::Key_Space, {}, " ", true)) << "a held key repeats nothing";
        EXPECT_TRUE(actions.calls.isEmpty());
        QWindow* window = root.windowHandle();
        // A release with no key-down before it, to show that the action does not hang on key-up.
        qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Space, {}, " ");
        QCoreApplication::processEvents();
        EXPECT_TRUE(actions.calls.isEmpty());
    }
    // The same key with the same state now reaches the window, so the handler went away with its
    // object and not with the window.
    EXPECT_FALSE(press(Qt::Key_Space, {}, " "));
    EXPECT_TRUE(actions.calls.isEmpty());
}

TEST_F(ShortcutsTest, StageViewKeyOpensAndClosesAndNeedsAPageStack)
{
    PlaybackShortcuts shortcuts(actions, &root, noSheet);
    sink->setFocus();
    EXPECT_TRUE(press(Qt::Key_V, {}, "v"));
    // Each press flips the fake's flag, false to true to false to true, and the list below shows
    // the same three steps.
    EXPECT_TRUE(actions.stageOnTop);
    EXPECT_TRUE(press(Qt::Key_V, {}, "v"));
    EXPECT_FALSE(actions.stageOnTop);
    EXPECT_TRUE(press(Qt::Key_V, {}, "v"));
    EXPECT_EQ(actions.calls, (QStringList{"stage open", "stage close", "stage open"}));
    // The fake then returns false and records nothing, and the shortcut must answer that by
    // leaving the key to others. The two checks that follow put the page stack back, so that Alt
    // and the missing room are each the reason on their own.
    actions.pageStack = false;
    EXPECT_FALSE(press(Qt::Key_V, {}, "v"));
    actions.pageStack = true;
    EXPECT_FALSE(press(Qt::Key_V, Qt::AltModifier, "v"));
    actions.room = false;
    EXPECT_FALSE(press(Qt::Key_V, {}, "v"));
}

TEST_F(ShortcutsTest, QuestionMarkOpensOneSheetUntilItCloses)
{
    // No opener is passed, so this test runs the default one and gets the real sheet.
    PlaybackShortcuts shortcuts(actions, &root);
    sink->setFocus();
    EXPECT_TRUE(press(Qt::Key_Question, Qt::ShiftModifier, "?"));
    // The second press is still taken, though it opens nothing: the search below finds a single
    // overlay.
    EXPECT_TRUE(press(Qt::Key_Question, Qt::ShiftModifier, "?")) << "swallowed while the sheet is open";
    EXPECT_TRUE(shortcuts.sheetOpen());
    const QList<ModalOverlay*> overlays = root.findChildren<ModalOverlay*>();
    ASSERT_EQ(overlays.size(), 1);
    ASSERT_NE(overlays.front()->findChild<AppSheetFrame*>(), nullptr);
    // The window is 640 wide, so a panel that simply filled it would fail here.
    EXPECT_LE(overlays.front()->panel()->width(), 480);
    QDir().mkpath(test::outputDir());
    // Only the saving is checked; the picture is there to be looked at.
    EXPECT_TRUE(root.grab().save(QDir(test::outputDir()).filePath("shortcuts-sheet.png")));

    overlays.front()->dismiss();
    QCoreApplication::processEvents();
    // processEvents() does not carry out deleteLater() on its own here. Without this line the
    // closed overlay could still be found as a child of the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shortcuts.sheetOpen());
    EXPECT_TRUE(root.findChildren<ModalOverlay*>().isEmpty());

    // press() depends on where the focus is, and the sheet may have moved it, so it is put back on
    // the sink.
    sink->setFocus();
    // Some layouts report the question mark as the slash key with Shift, so this form has to work
    // too.
    EXPECT_TRUE(press(Qt::Key_Slash, Qt::ShiftModifier, "?")) << "Shift+/ opens it again";
    EXPECT_EQ(root.findChildren<ModalOverlay*>().size(), 1);
    root.findChild<ModalOverlay*>()->dismiss();
    QCoreApplication::processEvents();

    field->setFocus();
    // The false result and the text "?" go together: the field got the key, so no sheet was asked
    // for.
    EXPECT_FALSE(press(Qt::Key_Question, Qt::ShiftModifier, "?")) << "typed into the field";
    EXPECT_EQ(field->text(), "?");
    EXPECT_TRUE(actions.calls.isEmpty());
}

TEST_F(ShortcutsTest, KeysTheFocusedControlUsesGoToIt)
{
    actions.state = stateOf(test::song("q1"), PlaybackSupport::uploaded);
    // In a room with a playable song, Space would toggle and Ctrl+Right would skip. An empty call
    // list therefore shows that the controls came first.
    actions.room = true;
    auto* button = new QPushButton(QStringLiteral("Save"));
    auto* toggle = new QCheckBox(QStringLiteral("Custom play time"));
    auto* slider = new QSlider(Qt::Horizontal);
    for (QWidget* control : {static_cast<QWidget*>(button), static_cast<QWidget*>(toggle), static_cast<QWidget*>(slider)})
        root.layout()->addWidget(control);
    // Widgets added to the layout of a visible window are shown through posted events, and a
    // control that is not yet visible cannot take the focus.
    QCoreApplication::processEvents(); // shown
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    PlaybackShortcuts shortcuts(actions, &root, noSheet);

    button->setFocus();
    // The result of press() is not used: a control that keeps the key also keeps it from the
    // window, so true would not say who took it. The click does, and it comes on the release,
    // which press() sends too.
    press(Qt::Key_Space, {}, " ");
    EXPECT_EQ(clicks, 1) << "Space pressed the button";
    toggle->setFocus();
    press(Qt::Key_Space, {}, " ");
    EXPECT_TRUE(toggle->isChecked());
    slider->setFocus();
    const int value = slider->value();
    // Ctrl+Right means next elsewhere, yet the slider uses the arrow even with Ctrl held, so its
    // value has to rise.
    press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_GT(slider->value(), value) << "the arrow moved the slider";
    EXPECT_TRUE(actions.calls.isEmpty()) << "nothing played, paused or skipped";

    // A focused control that does not use the key leaves it to the shortcuts.
    button->setFocus();
    // The button has the focus but no use for B, so the key is free for the shortcut. Holding back
    // every key while a control is focused would fail here.
    EXPECT_TRUE(press(Qt::Key_B, {}, "b"));
    EXPECT_EQ(actions.calls, QStringList{"break"});
}

TEST(ShortcutTooltip, AppendsTheShortcutInParentheses)
{
    // The arrow is not ASCII, so this also checks that it comes through the joining unchanged.
    EXPECT_EQ(tooltipWithShortcut("Next", "Ctrl+\u2192"), QString::fromUtf8("Next (Ctrl+\u2192)"));
}

} // namespace
} // namespace fc::ui
