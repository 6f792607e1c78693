// The touch keyboard sync: when it hides the keyboard and retries, on virtual time, and that it
// stays silent where it does not apply.
#include "ui/components/touch/touch_keyboard_sync.h"
#include "virtual_time.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace fc::ui;
using fc::Millis;

namespace {

// One event of a script: at `at` ms a tap (on a text field or elsewhere), or focus moving into a
// text field (true) or out of it (false).
struct Step {
    enum Kind { tapOutside, tapOnField, focusField, focusElsewhere } kind;
    int at;
};

TEST(TouchKeyboardSyncTest, HidesAtOnceThenRetriesUnlessATextFieldTakesOver)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> hides;
    } cases[] = {
        {"a tap on a button", {{Step::tapOutside, 0}}, {0, 80, 250, 600}},
        {"a tap on a text field", {{Step::tapOnField, 0}}, {}},
        {"a field tap cancels earlier retries", {{Step::tapOutside, 0}, {Step::tapOnField, 100}}, {0, 80}},
        {"focus in a field stops the retries", {{Step::tapOutside, 0}, {Step::focusField, 200}}, {0, 80}},
        {"retries check focus when they fire",
         {{Step::tapOutside, 0}, {Step::focusField, 100}, {Step::focusElsewhere, 300}},
         {0, 80, 600}},
        {"a second tap replaces the first's retries", {{Step::tapOutside, 0}, {Step::tapOutside, 100}}, {0, 80, 100, 180, 350, 700}},
    };
    for (const auto& c : cases) {
        fc::test::VirtualTime time;
        bool focusInField = false;
        std::vector<int> hides;
        TouchKeyboardSyncController sync(time, {.focusIsEditable = [&] { return focusInField; },
                                                .hideKeyboard = [&] { hides.push_back(int(time.now().count())); }});
        for (const Step& step : c.steps) {
            time.advance(Millis(step.at) - time.now());
            switch (step.kind) {
            case Step::tapOutside:
                sync.pointerDown(false);
                break;
            case Step::tapOnField:
                focusInField = true;
                sync.pointerDown(true);
                break;
            case Step::focusField:
                focusInField = true;
                break;
            case Step::focusElsewhere:
                focusInField = false;
                break;
            }
        }
        time.advance(Millis(2000));
        EXPECT_EQ(hides, c.hides) << c.name;
    }
}

class RecordingChannel final : public HostMethodChannel {
public:
    void invokeMethod(const QString& channel, const QString& method) override
    {
        calls.append(channel + QLatin1Char('/') + method);
        if (fails)
            throw std::runtime_error("no handler");
    }
    QStringList calls;
    bool fails = false;
};

struct Window {
    explicit Window(bool active)
        : sync(new WindowsTouchKeyboardSync(&root, time, channel, active))
    {
        auto* column = new QVBoxLayout(&root);
        column->addWidget(field);
        column->addWidget(button);
        root.resize(300, 200);
        root.show();
        QCoreApplication::processEvents();
    }
    // A press as the window receives it, at the centre of `target`.
    void tap(QWidget* target)
    {
        const QPoint at = target->mapTo(&root, target->rect().center());
        QTest::mouseClick(root.windowHandle(), Qt::LeftButton, {}, at);
    }

    fc::test::VirtualTime time;
    RecordingChannel channel;
    QWidget root;
    QLineEdit* field = new QLineEdit;
    QPushButton* button = new QPushButton(QStringLiteral("Play"));
    WindowsTouchKeyboardSync* sync;
};

TEST(TouchKeyboardSyncTest, OnWindowsATapBesideATextFieldHidesThroughTheChannel)
{
    Window w(true);
    ASSERT_TRUE(w.sync->isActive());
    w.channel.fails = true; // the host has no handler: nothing is reported, input goes on
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    w.tap(w.button);
    EXPECT_EQ(clicked.size(), 1); // the tap still reached the button
    EXPECT_EQ(w.channel.calls, QStringList{QStringLiteral("app/touch_keyboard/hide")});
    w.time.advance(Millis(600));
    EXPECT_EQ(w.channel.calls.size(), 4);

    // A touch counts once, though the controls turn it down and Qt makes a mouse press of it.
    w.channel.calls.clear();
    static QPointingDevice* touchScreen = QTest::createTouchDevice();
    QTest::touchEvent(w.root.windowHandle(), touchScreen).press(0, w.button->mapTo(&w.root, w.button->rect().center()));
    QTest::touchEvent(w.root.windowHandle(), touchScreen).release(0, w.button->mapTo(&w.root, w.button->rect().center()));
    EXPECT_EQ(w.channel.calls.size(), 1);

    w.time.advance(Millis(600));
    w.channel.calls.clear();
    w.tap(w.field);
    w.time.advance(Millis(600));
    EXPECT_TRUE(w.channel.calls.isEmpty());
    EXPECT_TRUE(w.field->hasFocus());
}

TEST(TouchKeyboardSyncTest, ElsewhereTapsCauseNoChannelTraffic)
{
    Window w(false);
    EXPECT_FALSE(w.sync->isActive());
    w.tap(w.button);
    w.time.advance(Millis(1000));
    EXPECT_TRUE(w.channel.calls.isEmpty());
#ifndef Q_OS_WIN
    EXPECT_FALSE(touchKeyboardSyncApplies());
#endif
}

} // namespace
