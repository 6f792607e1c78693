// The song and round settings sheets against the test peer (virtual time, a device in a room, the
// sheets over the queue panel in a window with a route stack and a notice host): what each slider
// release sends (one field, clear flags for a reset) and how the room's answer comes back; speed,
// target tempo steps and holds; the sheet's life when its entry is removed, redrawn or left, also
// under another dialog; the caveat and swap texts by song kind; the round's lengths with the
// "varies" titles and an answer arriving mid-drag; a change made while the connection is down;
// the long press of a song row opening the sheet; and pictures at each window size.
#include "screens/queue/settings/queue_item_settings_sheet.h"
#include "screens/queue/rows/queue_entry_row.h"
#include "screens/queue/queue_panel.h"
#include "screens/queue/settings/queue_target_tempo_row.h"
#include "screens/queue/settings/round_settings_sheet.h"

#include "queue_panel_fixture.h"
#include "test_support.h"
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/settings/settling_slider.h"
#include "ui/components/settings/override_badge.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/theme/app_style.h"
#include "util/detached_task.h"
#include "widget_events.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

using namespace std::chrono_literals;

namespace fc {
namespace {

using screens::QueueTargetTempoRow;
using test::PeerRoomModel;
using ui::LabeledSlider;
using Item = PeerRoomModel::ItemData;

// Drives the two sheets from outside and compares both ends: what the widgets show and what the
// peer received. Each test seeds the room through edit(), opens a sheet as a detached task, finds
// it by object name among the overlays that are still open, and moves its controls. nth() then
// waits for a numbered command and for the room revision that follows, so widget checks after it
// see the room's answer. Those numbers count per command type from the start of the test, so
// inserting a step that sends shifts the later ones. Rest delays and holds run on virtual time and
// need time.advance(), while message traffic needs real event-loop waits.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Keys of a sent message besides "type" and "id".
std::set<std::string> payloadKeys(const protocol::Json& message)
{
    // A set makes the comparison exact and independent of key order: a field too many fails a test
    // just as a missing one does.
    std::set<std::string> keys;
    for (const auto& [key, value] : message.items())
        if (key != "type" && key != "id")
            keys.insert(key);
    return keys;
}

// Adds a route stack, a notice host and lookup helpers to the queue panel fixture. The lookups
// return null or an empty string when something is absent, so a missing widget can show up as a
// failed comparison in the test.
class SongAndRoundSheetsTest : public test::QueuePanelFixture {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base SetUp returns from that function alone. The wrapper
        // stops here as well, before the window and driver are used.
        ASSERT_NO_FATAL_FAILURE(QueuePanelFixture::SetUp());
        routes = std::make_unique<ui::RouteStack>(&window, &driver);
        notices = std::make_unique<ui::NoticeHost>(&window, time, driver);
        window.show();
    }
    void TearDown() override
    {
        // Tests that open no panel leave this pointer null, and deleting null does nothing.
        delete panel.data();
        // Takes closed overlays that still linger as well as open ones. findChildren() returns a
        // list of its own, so deleting widgets does not disturb the iteration.
        for (auto* overlay : window.findChildren<ui::ModalOverlay*>())
            delete overlay;
        // Both hosts were built on the window and the driver, so they go before the base fixture
        // takes down its part.
        notices.reset();
        routes.reset();
        QueuePanelFixture::TearDown();
    }

    // Builds the services anew for each opening from the device's current objects. The two holders
    // are fixture members, so they outlast the sheets opened during a test.
    screens::QueueSettingsServices inputs()
    {
        // Designated initialisers have to follow the order in which the struct declares its
        // fields, so a new field must be slotted in at its declared place.
        return {.room = device->room,
                .connection = *device->connection,
                .scheduler = time,
                .library = device->library,
                .playlists = device->playlists,
                .pickFiller = {},
                .lastFadeDurationMs = lastFade,
                .lastContinueChoice = lastContinue,
                .serverUrl = device->serverUrl};
    }
    // A starting value unlike the room defaults used below: the 6.0 s that the first test reads
    // comes from the room's 6,000 ms, not from this 5,000.
    SettableHolder<std::int64_t> lastFade{5000};
    SettableHolder<std::optional<audio::PlaybackModeChoice>> lastContinue{std::nullopt};
    // The entry must already be in the room, because itemOf() looks it up there. Seed the queue
    // with edit() first.
    void openSong(const std::string& id)
    {
        // Starting the task detached lets the test carry on while the sheet is open; waiting for
        // it here would block until the sheet closed.
        startDetached(screens::showQueueItemSettingsSheet(&window, inputs(), itemOf(id)), QStringLiteral("song settings"));
        // Runs work already posted to the event loop, so that the sheet can be looked up as soon
        // as the helper returns.
        QCoreApplication::processEvents();
    }
    // Takes the id shared by the round's entries rather than one entry, so the sheet gathers its
    // songs and breaks from the room.
    void openRound(const std::string& id)
    {
        startDetached(screens::showRoundSettingsSheet(&window, inputs(), id), QStringLiteral("round settings"));
        QCoreApplication::processEvents();
    }

    // The sheet in an open overlay (a closed one lingers until it is deleted).
    QWidget* openSheet(const QString& name) const
    {
        for (QWidget* sheet : window.findChildren<QWidget*>(name))
            if (sheetOpen(sheet))
                return sheet;
        // Closed sheets of the same name are skipped above, so null means that none is open, even
        // if an old one has not been deleted yet.
        return nullptr;
    }
    QWidget* songSheet() const { return openSheet(QStringLiteral("queueItemSettingsSheet")); }
    QWidget* roundSheet() const { return openSheet(QStringLiteral("roundSettingsSheet")); }
    // The sheet is deleted some time after it closes; a guarded pointer reads null then.
    bool sheetOpen(const QPointer<QWidget>& sheet) const
    {
        // Climbs from the sheet to the overlay that holds it. A deleted sheet, or one outside any
        // overlay, ends with null and counts as closed.
        auto* overlay = sheet ? sheet->parentWidget() : nullptr;
        while (overlay && !qobject_cast<ui::ModalOverlay*>(overlay))
            overlay = overlay->parentWidget();
        // The loop stops on a non-null widget only after qobject_cast has recognised it, which is
        // why the static_cast is valid here.
        return overlay && !static_cast<ui::ModalOverlay*>(overlay)->isClosed();
    }
    // Accepts a null sheet and passes null on, so lookups can be chained. A child with the right
    // name but another type also gives null.
    template <class T = QWidget>
    T* part(QWidget* sheet, const char* name) const
    {
        return sheet ? sheet->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    LabeledSlider* slider(QWidget* sheet, const char* name) const { return part<LabeledSlider>(sheet, name); }
    // The same badge name occurs in the fade section and the speed section, so the search starts
    // from the section. A missing badge reads as an empty string, which matches neither "Default"
    // nor "Custom".
    QString badge(const char* section) const
    {
        auto* b = part<ui::OverrideBadge>(part(songSheet(), section), "overrideBadge");
        return b ? b->text() : QString();
    }

    // Moves the slider's thumb to `value` with the pointer held; release() lets it go.
    static void drag(LabeledSlider* s, double value)
    {
        ASSERT_NE(s, nullptr);
        const auto& c = s->config();
        // QSlider works in whole ticks. A slider without divisions is treated as having 1,000 of
        // them, which must agree with how the slider itself maps its values.
        const int ticks = c.divisions > 0 ? c.divisions : 1000;
        // Qt emits sliderMoved for a new position only while the slider is down, so this has to
        // come before the move for it to count as a drag.
        s->slider()->setSliderDown(true);
        // Maps the minimum to tick 0 and the maximum to the last tick. On a range of 0 to 10 with
        // 20 divisions, 2.5 lands on tick 5. Rounding keeps a product such as 39.9999 from being
        // cut to the tick below.
        s->slider()->setSliderPosition(int(std::lround((value - c.min) / (c.max - c.min) * ticks)));
    }
    // Clearing the down state makes Qt emit sliderReleased, the event that ends a drag.
    static void release(LabeledSlider* s) { s->slider()->setSliderDown(false); }
    static void dragAndRelease(LabeledSlider* s, double value)
    {
        drag(s, value);
        release(s);
    }

    // Waits for the n-th message of `type` and the room it leads to.
    std::optional<protocol::Json> nth(const std::string& type, int n)
    {
        // At least n messages will do, since n counts from 1 over the whole test and later ones
        // may already be there. A timeout gives nullopt, which callers assert on before they read
        // the payload.
        if (!waitFor([&] { return sent(type).size() >= n; }))
            return std::nullopt;
        // The message reaching the peer is only half the trip; without this wait, itemOf() and the
        // badges could still show the state before the answer. It is an EXPECT because ASSERT
        // needs a function returning void.
        EXPECT_TRUE(waitForRevision());
        return sent(type)[n - 1];
    }
    // Gives an empty string when no notice is up, so comparing with an expected text also proves
    // that a notice appeared.
    QString notice() const
    {
        ui::NoticeBar* bar = notices->current();
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("noticeMessage")) : nullptr;
        return label ? label->text() : QString();
    }
    // Finds a button by its accessible name and skips hidden ones. isVisibleTo() judges visibility
    // relative to root, so it holds even if root itself is not on screen.
    QAbstractButton* buttonNamed(QWidget* root, const QString& name) const
    {
        for (auto* button : root->findChildren<QAbstractButton*>())
            if (button->accessibleName() == name && button->isVisibleTo(root))
                return button;
        return nullptr;
    }

    // Shows the panel with real song rows and an edit hook that opens the song sheet, the path a
    // user's long press takes. The callback sets up the panel while showPanel() is making it.
    void openPanel()
    {
        showPanel(panelServices(), {}, [this](screens::QueuePanel& made) {
            // The rows get the test's scheduler, so a press and hold is timed by time.advance()
            // rather than by the real clock.
            made.setRowFactory(screens::queueEntryRowFactory({.scheduler = time, .animations = driver}));
            screens::QueuePanel::Hooks hooks;
            hooks.editSettings = [this](const protocol::QueueItem& item) {
                // Runs later, at the long press, and reads the panel pointer then. The sheet opens
                // from the panel here, not from the window as in openSong().
                startDetached(screens::showQueueItemSettingsSheet(panel, inputs(), item), QStringLiteral("song settings"));
            };
            made.setHooks(std::move(hooks));
        });
    }

    std::unique_ptr<ui::RouteStack> routes;
    std::unique_ptr<ui::NoticeHost> notices;
};

// Follows one song through the fade commands in a fixed order: start, duration, clear start, fade
// off, and a key press. The numbers passed to nth() depend on that order.
TEST_F(SongAndRoundSheetsTest, LengthReleasesSendOneFieldAndResetClearsOnlyItsOwn)
{
    // Room values are in milliseconds: 150'000 reads as 2:30 and 6'000 as 6.0 s. The song's
    // 300'000 gives the 5:00 expected once its fade is off.
    ASSERT_TRUE(edit([](auto& r) {
        r.defaultFadeStartAtMs = 150'000;
        r.defaultFadeDurationMs = 6'000;
        r.queue = {Item{.id = "s1", .trackId = "t1", .durationMs = 300'000, .title = "Quickstep"}};
    }));
    openSong("s1");
    QPointer<QWidget> sheet = songSheet();
    ASSERT_TRUE(sheetOpen(sheet));
    LabeledSlider* playFor = slider(sheet, "playForSlider");
    LabeledSlider* fade = slider(sheet, "fadeOutSlider");
    EXPECT_EQ(playFor->readout()->text(), QStringLiteral("2:30"));
    EXPECT_EQ(fade->readout()->text(), QStringLiteral("6.0 s"));
    EXPECT_EQ(badge("fadeOverrideSection"), QStringLiteral("Default"));
    // There is nothing to reset while the song follows the room, so the button does not exist at
    // all rather than being disabled.
    EXPECT_EQ(playFor->resetButton(), nullptr);

    // A drag shows at once, and the badge and note switch with it.
    drag(playFor, 180);
    EXPECT_EQ(playFor->readout()->text(), QStringLiteral("3:00"));
    EXPECT_EQ(badge("fadeOverrideSection"), QStringLiteral("Custom"));
    EXPECT_EQ(part<QLabel>(sheet, "songLengthNote")->text(),
              QStringLiteral("This song's own length. The room's: plays for 2:30, then fades over 6.0 s."));
    EXPECT_TRUE(sent("set_queue_item_fade").isEmpty()) << "nothing goes out while dragging";
    release(playFor);
    auto message = nth("set_queue_item_fade", 1);
    ASSERT_TRUE(message);
    // Sending the duration as well would turn the inherited 6.0 s into the song's own value and
    // cut it off from later changes of the room's default.
    EXPECT_EQ(payloadKeys(*message), (std::set<std::string>{"itemId", "fadeStartAtMs"}));
    EXPECT_EQ((*message)["itemId"], "s1");
    EXPECT_EQ((*message)["fadeStartAtMs"], 180'000);
    EXPECT_EQ(itemOf("s1").fadeStartAtMs(), 180'000);

    dragAndRelease(fade, 2.5);
    message = nth("set_queue_item_fade", 2);
    ASSERT_TRUE(message);
    EXPECT_EQ(payloadKeys(*message), (std::set<std::string>{"itemId", "fadeDurationMs"}));
    EXPECT_EQ((*message)["fadeDurationMs"], 2'500);
    EXPECT_EQ(fade->readout()->text(), QStringLiteral("2.5 s"));

    // Reset of "Play for" clears only the start; the fade stays the song's own.
    ASSERT_NE(playFor->resetButton(), nullptr);
    EXPECT_EQ(playFor->resetButton()->accessibleName(), QStringLiteral("Reset Play for"));
    playFor->resetButton()->click();
    message = nth("set_queue_item_fade", 3);
    ASSERT_TRUE(message);
    EXPECT_EQ(payloadKeys(*message), (std::set<std::string>{"itemId", "clearFadeStart"}));
    EXPECT_EQ((*message)["clearFadeStart"], true);
    // Cleared, not overwritten with 150'000. That is why the room's new default of 200'000 shows
    // up as 3:20 further down.
    EXPECT_EQ(itemOf("s1").fadeStartAtMs(), std::nullopt);
    EXPECT_EQ(itemOf("s1").fadeDurationMs(), 2'500);
    EXPECT_EQ(playFor->readout()->text(), QStringLiteral("2:30"));
    EXPECT_EQ(playFor->resetButton(), nullptr);
    // The section's badge covers both lengths, so it stays "Custom" as long as one of them is the
    // song's own, here the 2.5 s fade.
    EXPECT_NE(fade->resetButton(), nullptr);
    EXPECT_EQ(badge("fadeOverrideSection"), QStringLiteral("Custom"));

    // A song without its own start follows the room's default at once.
    ASSERT_TRUE(edit([](auto& r) { r.defaultFadeStartAtMs = 200'000; }));
    EXPECT_EQ(playFor->readout()->text(), QStringLiteral("3:20"));

    // A fade of 0 is off: the song plays in full, for its whole length.
    dragAndRelease(fade, 0);
    ASSERT_TRUE(nth("set_queue_item_fade", 4));
    EXPECT_EQ(fade->labelWidget()->text(), q("Fade out \u2014 off"));
    EXPECT_EQ(fade->readout()->text(), QStringLiteral("0.0 s"));
    EXPECT_EQ(playFor->readout()->text(), QStringLiteral("5:00"));
    // Index 3 is the fourth message. Off is sent as an explicit 0, since clearing the field would
    // bring back the room's 6.0 s.
    EXPECT_EQ(sent("set_queue_item_fade")[3]["fadeDurationMs"], 0);

    // Keys change the value and send once they rest.
    playFor->slider()->setFocus();
    QTest::keyClick(playFor->slider(), Qt::Key_Right);
    EXPECT_EQ(playFor->readout()->text(), QStringLiteral("5:00")) << "with the fade off the song still plays in full";
    // A key press has no release to trigger sending, so the slider waits for a pause. The clock is
    // virtual, and without this step the fifth message would not go out.
    time.advance(ui::SettlingSlider::kRest);
    message = nth("set_queue_item_fade", 5);
    ASSERT_TRUE(message);
    // One key step is 5 s. It starts from the inherited 200 s that the slider still holds, not
    // from the 5:00 in the readout, hence 200 + 5 = 205 s.
    EXPECT_EQ((*message)["fadeStartAtMs"], 205'000);
    EXPECT_TRUE(sheetOpen(sheet));
}

// Speed can be changed by the slider and by the tempo stepper. Both send the same command and must
// show the same value afterwards.
TEST_F(SongAndRoundSheetsTest, SpeedWaitsForTheServerAndTheTargetTempoStepsByOneBpm)
{
    // Three kinds of source tempo: a usable 120, none at all, and 0. The last two are opened at
    // the end of the test.
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = {Item{.id = "s1", .trackId = "t1", .title = "Cha cha", .detectedBpm = 120.0},
                   Item{.id = "s2", .trackId = "t2", .title = "No tempo"}, Item{.id = "s3", .trackId = "t3", .detectedBpm = 0.0}};
    }));
    openSong("s1");
    QPointer<QWidget> sheet = songSheet();
    LabeledSlider* speed = slider(sheet, "speedSlider");
    auto* row = part<QueueTargetTempoRow>(sheet, "queueTargetTempoRow");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(speed->readout()->text(), q("1.00\u00d7"));
    EXPECT_EQ(row->stepper()->accessibleDescription(), QStringLiteral("120 BPM"));
    EXPECT_EQ(speed->resetButton(), nullptr);

    drag(speed, 1.1);
    EXPECT_EQ(speed->readout()->text(), q("1.10\u00d7"));
    // The row shows the source tempo times the speed under the thumb: 120 × 1.1 = 132.
    EXPECT_EQ(row->stepper()->accessibleDescription(), QStringLiteral("132 BPM")) << "the row follows the drag";
    EXPECT_EQ(badge("speedOverrideSection"), QStringLiteral("Default")) << "the badge waits for the server";
    release(speed);
    auto message = nth("set_queue_item_speed", 1);
    ASSERT_TRUE(message);
    EXPECT_DOUBLE_EQ((*message)["speedMultiplier"].get<double>(), 1.1);
    EXPECT_EQ(badge("speedOverrideSection"), QStringLiteral("Custom"));
    EXPECT_EQ(part<QLabel>(sheet, "speedNote")->text(), QStringLiteral("This song's own speed."));

    speed->resetButton()->click();
    message = nth("set_queue_item_speed", 2);
    ASSERT_TRUE(message);
    // Unlike the fade reset, this one sends a plain 1.0 and no clear flag, so the song keeps a
    // speed of its own and the badge stays "Custom".
    EXPECT_EQ((*message)["speedMultiplier"], 1.0);
    EXPECT_EQ(speed->readout()->text(), q("1.00\u00d7"));
    EXPECT_EQ(badge("speedOverrideSection"), QStringLiteral("Custom")) << "the server holds 1.0 as the song's own";

    // Faster: 121/120, read as 121 BPM.
    QTest::mouseClick(row->stepper()->plusButton(), Qt::LeftButton);
    message = nth("set_queue_item_speed", 3);
    ASSERT_TRUE(message);
    // From 1.0 the tempo goes from 120 to 121, so the speed sent is 121/120, about 1.0083. It is
    // not rounded to the two decimals of the readout, or the tempo would drift off whole beats.
    EXPECT_DOUBLE_EQ((*message)["speedMultiplier"].get<double>(), 121.0 / 120);
    EXPECT_TRUE(row->valueLabel()->text().contains(QStringLiteral("121 BPM")));
    EXPECT_EQ(row->stepper()->plusButton()->toolTip(), QStringLiteral("Faster (+1 BPM)"));
    EXPECT_EQ(row->stepper()->minusButton()->toolTip(), q("Slower (\u22121 BPM)"));

    // At the bounds one button is disabled.
    for (const auto& [bound, plus, minus] : {std::tuple{1.3, false, true}, std::tuple{0.7, true, false}}) {
        ASSERT_TRUE(edit([bound](auto& r) { r.queue[0].speedMultiplier = bound; }));
        EXPECT_EQ(row->stepper()->plusButton()->isStepEnabled(), plus) << bound;
        EXPECT_EQ(row->stepper()->minusButton()->isStepEnabled(), minus) << bound;
    }

    // A 1 s hold sends once at its end: from 1.0, and from near the top where it runs into 1.3.
    const Millis hold{1000};
    for (const double from : {1.0, 1.28}) {
        SCOPED_TRACE(from);
        ASSERT_TRUE(edit([from](auto& r) { r.queue[0].speedMultiplier = from; }));
        // Earlier clicks have already sent this command, so the hold is counted from the present
        // total.
        const qsizetype before = sent("set_queue_item_speed").size();
        QTest::mousePress(row->stepper()->plusButton(), Qt::LeftButton);
        time.advance(hold);
        QTest::mouseRelease(row->stepper()->plusButton(), Qt::LeftButton);
        message = nth("set_queue_item_speed", int(before) + 1);
        ASSERT_TRUE(message);
        // nth() returns as soon as the first message is in. This real wait gives a second one the
        // chance to arrive, so that the count below means something.
        QTest::qWait(50);
        EXPECT_EQ(sent("set_queue_item_speed").size(), before + 1);
        // Recognised at 500 ms, then every 140 ms: four steps in a second, or up to the top.
        const double expected = from == 1.0 ? 124.0 / 120 : 1.3;
        EXPECT_NEAR((*message)["speedMultiplier"].get<double>(), expected, 1e-9);
        EXPECT_EQ(speed->readout()->text(), from == 1.0 ? q("1.03\u00d7") : q("1.30\u00d7")) << "the slider followed the steps";
    }

    // No source tempo, or 0, shows no row.
    for (const std::string id : {"s2", "s3"}) {
        // Closes the sheet of the previous song first, so the lookup below cannot pick up its
        // tempo row.
        routes->maybePop();
        QCoreApplication::processEvents();
        openSong(id);
        EXPECT_EQ(part(songSheet(), "queueTargetTempoRow"), nullptr) << id;
    }
}

// Goes through the ways an entry can disappear from under its sheet: a new id, removal, removal
// beneath a dialog, and leaving the room.
TEST_F(SongAndRoundSheetsTest, TheSheetFollowsItsEntryAndClosesOnlyOnTopWhenItIsGone)
{
    // The first song has no title, so its header falls back to the track id. That makes the redraw
    // visible as a change from "t1" to "t9", the track listed in redraws.
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = {Item{.id = "s1", .trackId = "t1", .randomSource = true, .redraws = {"t9"}, .randomLabel = "Rumba"},
                   Item{.id = "s2", .trackId = "t2", .title = "Plain", .artist = ""}};
    }));
    openSong("s1");
    QPointer<QWidget> sheet = songSheet();
    ASSERT_TRUE(sheetOpen(sheet));
    EXPECT_EQ(part<ui::ElidedLabel>(sheet, "sheetHeaderTitle")->fullText(), QStringLiteral("t1"));
    EXPECT_EQ(part<ui::ElidedLabel>(sheet, "swapSongText")->fullText(), q("Random pick from \u201cRumba\u201d"));

    // Swap song: the server draws again under the same id, and the sheet changes in place.
    QAbstractButton* swap = buttonNamed(sheet, QStringLiteral("Swap song"));
    ASSERT_NE(swap, nullptr);
    swap->click();
    ASSERT_TRUE(nth("queue_reroll_random", 1));
    EXPECT_EQ(sent("queue_reroll_random")[0]["itemId"], "s1");
    // Comparing pointers shows that the same widget was refilled; a sheet that closed and opened
    // again would be another object.
    EXPECT_EQ(songSheet(), sheet);
    EXPECT_TRUE(sheetOpen(sheet));
    EXPECT_EQ(part<ui::ElidedLabel>(sheet, "sheetHeaderTitle")->fullText(), QStringLiteral("t9"));

    // A redraw that comes back under a new id closes it.
    ASSERT_TRUE(edit([](auto& r) { r.queue[0].id = "s1-new"; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheetOpen(sheet));

    // Another member removes the song: the body empties, and the sheet closes after the turn.
    openSong("s2");
    sheet = songSheet();
    EXPECT_FALSE(part(sheet, "sheetHeaderArtist")->isVisibleTo(sheet)) << "an empty artist shows no line";
    // Edits the peer directly, so that the wait below can catch either stage: the emptied body or
    // the closed sheet. Index 1 is "s2", as the renamed song is still first.
    peer.rooms().edit(roomId, [](auto& r) { r.queue.erase(r.queue.begin() + 1); });
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(sheet) || !part(sheet, "sheetHeaderTitle")->isVisibleTo(sheet); }));
    // If the wait ended on the emptied body, the close is still pending and runs in this pass.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheetOpen(sheet));

    // With a dialog above it nothing closes until the sheet is on top again.
    ASSERT_TRUE(edit([](auto& r) { r.queue.push_back(Item{.id = "s3", .trackId = "t3"}); }));
    openSong("s3");
    sheet = songSheet();
    std::optional<QVariant> answer;
    startDetached(ui::showAppAlert(&window, QStringLiteral("Above"), QStringLiteral("A dialog over the sheet"),
                                   {{.label = QStringLiteral("OK"), .value = 1}}),
                  QStringLiteral("alert"));
    QCoreApplication::processEvents();
    // The sheet and the alert are both on the stack, so the next maybePop() takes the alert and
    // not the sheet.
    ASSERT_EQ(routes->routes().size(), 2u);
    ASSERT_TRUE(edit([](auto& r) { r.queue.clear(); }));
    // A real wait, because the check is that nothing happens: a wrong close needs time to show
    // itself.
    QTest::qWait(30);
    EXPECT_TRUE(sheetOpen(sheet)) << "under another route";
    routes->maybePop(); // the alert
    // The song went while the alert was up, and the room does not change again. Coming back to the
    // top must be enough to close the sheet.
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(sheet); }));

    // Leaving the room closes it the same way.
    ASSERT_TRUE(edit([](auto& r) { r.queue = {Item{.id = "s4", .trackId = "t4"}}; }));
    openSong("s4");
    sheet = songSheet();
    // Here the whole room goes away rather than one entry, and the sheet must not outlive it.
    device->connection->leaveRoom();
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(sheet); }));
}

// Each row gives a source, the caveat expected for it, whether the song is a random pick, the
// label of that pick and the resulting swap text.
TEST_F(SongAndRoundSheetsTest, CaveatAndSwapTextsBySongKind)
{
    // An absent caveat means its block must be hidden. The label with tags in it must come out
    // unchanged, tags included, which shows that user text is not read as markup.
    const struct {
        const char* source;
        std::optional<QString> caveat;
        bool random;
        std::optional<std::string> label;
        QString swapText;
    } cases[] = {
        {"upload", std::nullopt, false, std::nullopt, {}},
        {"youtube", QStringLiteral("Fades ramp in the YouTube player on the device playing the music."), true, std::nullopt,
         QStringLiteral("Random pick")},
        {"spotify", QStringLiteral("Plays through its YouTube match, so fades ramp in the YouTube player on the device playing the music."),
         true, "Slow <i>waltz</i>", q("Random pick from \u201cSlow <i>waltz</i>\u201d")},
        {"apple", QStringLiteral("Plays through its YouTube match, so fades ramp in the YouTube player on the device playing the music."),
         false, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // Replaces the whole queue under the same id, so each case starts from one song with
        // nothing carried over from the last.
        ASSERT_TRUE(edit([&c](auto& r) {
            r.queue = {Item{.id = "s", .trackId = "t", .source = c.source, .randomSource = c.random, .title = "Song",
                            .artist = "Artist", .randomLabel = c.label}};
        }));
        openSong("s");
        QPointer<QWidget> sheet = songSheet();
        // The caveat widget exists for uploads too and is merely hidden, so the check is on
        // visibility and not on null.
        QWidget* caveat = part(sheet, "sourceCaveat");
        EXPECT_EQ(caveat->isVisibleTo(sheet), c.caveat.has_value());
        if (c.caveat) {
            EXPECT_EQ(part<QLabel>(sheet, "sourceCaveatText")->text(), *c.caveat);
        }
        EXPECT_EQ(part(sheet, "swapSongSection")->isVisibleTo(sheet), c.random);
        if (c.random) {
            EXPECT_EQ(part<ui::ElidedLabel>(sheet, "swapSongText")->fullText(), c.swapText);
        }
        EXPECT_EQ(part<ui::ElidedLabel>(sheet, "sheetHeaderArtist")->fullText(), QStringLiteral("Artist"));
        // Qt labels guess the format by default and would render tags found in an artist's name.
        // Plain text has to be set explicitly.
        EXPECT_EQ(part<QLabel>(sheet, "sheetHeaderArtist")->textFormat(), Qt::PlainText);
        routes->maybePop();
        QCoreApplication::processEvents();
    }
}

// With the link down, each kind of control must fall back to the room's value and send nothing,
// neither at once nor into a queue for later.
TEST_F(SongAndRoundSheetsTest, AChangeMadeWhileTheConnectionIsDownIsNotShownAsSaved)
{
    // One song and one break share the round, so the same room serves both sheets. An entry
    // without a track id is a break.
    ASSERT_TRUE(edit([](auto& r) {
        r.defaultFadeStartAtMs = 150'000;
        r.defaultFadeDurationMs = 6'000;
        r.queue = {Item{.id = "s1", .trackId = "t1", .detectedBpm = 100.0, .roundInstanceId = "r1"},
                   Item{.id = "b1", .trackId = std::nullopt, .durationMs = 20'000, .roundInstanceId = "r1"}};
    }));
    openSong("s1");
    QPointer<QWidget> sheet = songSheet();
    LabeledSlider* playFor = slider(sheet, "playForSlider");
    LabeledSlider* speed = slider(sheet, "speedSlider");
    ASSERT_TRUE(test::waitUntilReceived(*device->connection, peer.ws())); // what went out before is counted
    // Counts frames of every type, so the final comparison catches any traffic at all and not just
    // the commands named here.
    const qsizetype framesBefore = peer.ws().frames().size();

    // The connection drops; the room stays on screen while the client waits to reconnect.
    peer.ws().lastConnection()->drop();
    // The client needs a moment to notice the drop. Releasing a slider before that would test an
    // ordinary send.
    ASSERT_TRUE(waitFor([&] { return device->connection->value().status() != Status::ready; }));
    // The room is still held, unlike after leaveRoom(), and so the sheet stays open and usable.
    ASSERT_NE(device->room.value(), nullptr);
    ASSERT_TRUE(sheetOpen(sheet));

    // The thumb goes to 4:00 and must not stay there: with no server answer to correct it, the
    // slider itself has to return to 2:30.
    dragAndRelease(playFor, 240);
    EXPECT_EQ(notice(), q("Not connected to the room \u2014 the change wasn't saved."));
    EXPECT_EQ(playFor->readout()->text(), QStringLiteral("2:30")) << "the slider returns to the room's value";
    EXPECT_EQ(badge("fadeOverrideSection"), QStringLiteral("Default"));
    EXPECT_EQ(playFor->resetButton(), nullptr);

    dragAndRelease(speed, 1.2);
    EXPECT_EQ(speed->readout()->text(), q("1.00\u00d7"));
    // Clears the notice left by the sliders, so the text read next can only come from the stepper
    // button.
    notices->dismiss();
    QTest::mouseClick(part<QueueTargetTempoRow>(sheet, "queueTargetTempoRow")->stepper()->plusButton(), Qt::LeftButton);
    EXPECT_EQ(notice(), q("Not connected to the room \u2014 the change wasn't saved."));
    EXPECT_EQ(speed->readout()->text(), q("1.00\u00d7"));

    routes->maybePop();
    QCoreApplication::processEvents();
    openRound("r1");
    LabeledSlider* music = slider(roundSheet(), "roundMusicSlider");
    dragAndRelease(music, 30);
    // A round's song without its own length reads 1:30 here, not the room's default of 2:30, so
    // this is the value to return to.
    EXPECT_EQ(music->readout()->text(), QStringLiteral("1:30"));
    EXPECT_EQ(peer.ws().frames().size(), framesBefore) << "nothing went out";
}

// Covers a round of three songs and two breaks, with one further song outside it to show how far a
// change reaches.
TEST_F(SongAndRoundSheetsTest, TheRoundSheetSendsOneLengthPerReleaseAndShowsWhatTheRoomHolds)
{
    // Only "a" has its own length, so the song lengths differ while both breaks are 20 s. That is
    // why one title says "varies" and the other does not.
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = {Item{.id = "a", .trackId = "ta", .fadeStartAtMs = 100'000, .roundInstanceId = "r1", .roundName = "Latin"},
                   Item{.id = "b1", .trackId = std::nullopt, .durationMs = 20'000, .roundInstanceId = "r1"},
                   Item{.id = "c", .trackId = "tc", .roundInstanceId = "r1", .roundName = "Latin"},
                   Item{.id = "b2", .trackId = std::nullopt, .durationMs = 20'000, .roundInstanceId = "r1"},
                   Item{.id = "d", .trackId = "td", .roundInstanceId = "r1", .roundName = "Latin"},
                   Item{.id = "x", .trackId = "tx"}};
    }));
    openRound("r1");
    QPointer<QWidget> sheet = roundSheet();
    ASSERT_TRUE(sheetOpen(sheet));
    LabeledSlider* music = slider(sheet, "roundMusicSlider");
    LabeledSlider* breaks = slider(sheet, "roundBreakSlider");
    EXPECT_EQ(part<ui::ElidedLabel>(sheet, "roundSettingsTitle")->fullText(), QStringLiteral("Latin"));
    EXPECT_EQ(part<QLabel>(sheet, "roundSettingsSubtitle")->text(), q("3 dances \u00b7 9:40"));
    EXPECT_EQ(music->labelWidget()->text(), QStringLiteral("Music length (currently varies)"));
    // With mixed lengths the slider stands at the first song's 100'000 ms, which reads 1:40.
    EXPECT_EQ(music->readout()->text(), QStringLiteral("1:40"));
    EXPECT_EQ(breaks->labelWidget()->text(), QStringLiteral("Break between dances"));
    EXPECT_EQ(music->resetButton(), nullptr);

    drag(music, 120);
    EXPECT_EQ(music->labelWidget()->text(), QStringLiteral("Music length")) << "no \"varies\" while dragging";
    release(music);
    auto message = nth("queue_update_round", 1);
    ASSERT_TRUE(message);
    EXPECT_EQ(payloadKeys(*message), (std::set<std::string>{"roundInstanceId", "musicMs"}));
    EXPECT_EQ((*message)["roundInstanceId"], "r1");
    // A single number goes out for the whole round and the server applies it to the songs, so the
    // lengths agree afterwards and "varies" stays away.
    EXPECT_EQ((*message)["musicMs"], 120'000);
    EXPECT_EQ(music->labelWidget()->text(), QStringLiteral("Music length"));
    EXPECT_EQ(music->readout()->text(), QStringLiteral("2:00"));
    EXPECT_EQ(itemOf("x").fadeStartAtMs(), std::nullopt) << "only the round's entries";

    dragAndRelease(breaks, 0);
    message = nth("queue_update_round", 2);
    ASSERT_TRUE(message);
    EXPECT_EQ(payloadKeys(*message), (std::set<std::string>{"roundInstanceId", "breakMs"}));
    // A break of zero is a real value and is sent as 0, not left out of the message.
    EXPECT_EQ((*message)["breakMs"], 0);
    EXPECT_EQ(breaks->readout()->text(), QStringLiteral("0:00"));

    // A value that arrives while the slider is held is not applied; the release sends the drag.
    drag(music, 60);
    ASSERT_TRUE(edit([](auto& r) {
        // Changes the round's songs and leaves alone the breaks, which have no track, and "x",
        // which has no round. The 3:20 set here must not move the held thumb away from 1:00.
        for (auto& item : r.queue)
            if (item.roundInstanceId && item.trackId)
                item.fadeStartAtMs = 200'000;
    }));
    EXPECT_EQ(music->readout()->text(), QStringLiteral("1:00"));
    release(music);
    message = nth("queue_update_round", 3);
    ASSERT_TRUE(message);
    EXPECT_EQ((*message)["musicMs"], 60'000);
    EXPECT_EQ(music->readout()->text(), QStringLiteral("1:00"));

    // Removing the round closes the sheet.
    ASSERT_TRUE(edit([](auto& r) { std::erase_if(r.queue, [](const Item& i) { return i.roundInstanceId.has_value(); }); }));
    ASSERT_TRUE(waitFor([&] { return !sheetOpen(sheet); }));
}

// The smallest round: no name gives the title "Round", one song gives the singular "1 dance", and
// with no break to set that slider is hidden.
TEST_F(SongAndRoundSheetsTest, ARoundOfOneSongWithoutItsOwnLengthAndWithoutBreaks)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = {Item{.id = "a", .trackId = "ta", .durationMs = 200'000, .roundInstanceId = "r1"}}; }));
    openRound("r1");
    QPointer<QWidget> sheet = roundSheet();
    EXPECT_EQ(part<ui::ElidedLabel>(sheet, "roundSettingsTitle")->fullText(), QStringLiteral("Round"));
    // The total comes from the track's 200'000 ms, which is 3:20, while the music slider below
    // reads 1:30. The two are separate figures.
    EXPECT_EQ(part<QLabel>(sheet, "roundSettingsSubtitle")->text(), q("1 dance \u00b7 3:20"));
    EXPECT_EQ(slider(sheet, "roundMusicSlider")->readout()->text(), QStringLiteral("1:30"));
    EXPECT_EQ(slider(sheet, "roundMusicSlider")->labelWidget()->text(), QStringLiteral("Music length"));
    EXPECT_FALSE(slider(sheet, "roundBreakSlider")->isVisibleTo(sheet));
}

// Wheel input over a slider is ambiguous, and focus decides it: without focus the sheet scrolls,
// with focus the value changes.
TEST_F(SongAndRoundSheetsTest, TheWheelScrollsTheSheetUntilASliderHasTheFocusThenSendsOnceItRests)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = {Item{.id = "s1", .trackId = "t1", .title = "Cha cha", .detectedBpm = 120.0, .roundInstanceId = "r1"},
                   Item{.id = "b1", .trackId = std::nullopt, .durationMs = 20'000, .roundInstanceId = "r1"},
                   Item{.id = "s2", .trackId = "t2", .roundInstanceId = "r1"}};
    }));
    // A low window forces the sheet to scroll; without a scroll range, the unfocused half of the
    // test could show nothing.
    window.resize(390, 300);
    QApplication::setActiveWindow(&window);
    // A widget reports hasFocus() only in an active window, so the focused half depends on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        bool round;
        const char* slider;
        const char* command;
    } cases[] = {
        {false, "playForSlider", "set_queue_item_fade"},
        {false, "fadeOutSlider", "set_queue_item_fade"},
        {false, "speedSlider", "set_queue_item_speed"},
        {true, "roundMusicSlider", "queue_update_round"},
        {true, "roundBreakSlider", "queue_update_round"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slider);
        routes->popUntil(QString());
        QCoreApplication::processEvents();
        c.round ? openRound("r1") : openSong("s1");
        QCoreApplication::processEvents();
        QWidget* sheet = c.round ? roundSheet() : songSheet();
        LabeledSlider* s = slider(sheet, c.slider);
        ASSERT_NE(s, nullptr);
        auto* scroll = test::scrollAreaOf(s);
        ASSERT_NE(scroll, nullptr);
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the sheet is taller than the window";
        // Opening a sheet may leave focus on one of its controls. Clearing it makes sure the first
        // notches meet an unfocused slider.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        // Several cases share a command, so each counts from the total at its own start.
        const qsizetype before = sent(c.command).size();
        const int value = s->slider()->value();

        // Not focused: the notches scroll the sheet and change nothing.
        scroll->ensureWidgetVisible(s, 0, 0);
        const int top = scroll->verticalScrollBar()->value();
        // Scrolls down while there is room below and up otherwise, so a slider at the very end of
        // the sheet still gives a visible move.
        test::wheelNotches(s->slider(), top < scroll->verticalScrollBar()->maximum() ? -3 : 3);
        EXPECT_NE(scroll->verticalScrollBar()->value(), top);
        EXPECT_EQ(s->slider()->value(), value);
        // Gives a change wrongly started by these notches time to be sent, where the count at the
        // end would catch it.
        time.advance(1s);

        // Focused: three notches move the value and send one command once they have rested.
        s->slider()->setFocus();
        ASSERT_TRUE(s->slider()->hasFocus());
        const int scrolled = scroll->verticalScrollBar()->value();
        // Turns away from the maximum if the slider already stands there, so the value is bound to
        // change.
        test::wheelNotches(s->slider(), value < s->slider()->maximum() ? 3 : -3);
        EXPECT_NE(s->slider()->value(), value);
        EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
        time.advance(ui::SettlingSlider::kRest - 1ms);
        time.advance(1ms);
        ASSERT_TRUE(nth(c.command, int(before) + 1));
        EXPECT_EQ(sent(c.command).size(), before + 1) << "one command for the three notches, none for the unfocused ones";
    }
}

// Takes the route through the panel's row and its edit hook instead of calling the sheet directly.
TEST_F(SongAndRoundSheetsTest, ALongPressOnASongRowOpensItsSheet)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = {Item{.id = "s1", .trackId = "t1", .title = "Samba"}}; }));
    openPanel();
    auto* row = qobject_cast<screens::QueueEntryRow*>(panel->list()->rowWidget(screens::queueRowKey("s1")));
    ASSERT_NE(row, nullptr);
    QWidget* content = row->content();
    // A point inside the row's content, a third of the way across and at half its height.
    const QPointF at(content->width() / 3.0, content->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, content->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(content, &press);
    // Uses the platform's own hold interval rather than a fixed number, so the press lasts long
    // enough wherever the test runs. Press and release are separate events to let this time pass
    // between them.
    time.advance(Millis(QGuiApplication::styleHints()->mousePressAndHoldInterval()));
    QMouseEvent up(QEvent::MouseButtonRelease, at, content->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(content, &up);
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheetOpen(songSheet()));
    EXPECT_EQ(part<ui::ElidedLabel>(songSheet(), "sheetHeaderTitle")->fullText(), QStringLiteral("Samba"));
}

// Saves twelve pictures, three sheets at four window sizes, and checks that each sheet opens and
// that its picture can be written.
TEST_F(SongAndRoundSheetsTest, PicturesOfBothSheetsAtEachWindowSize)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.defaultFadeStartAtMs = 150'000;
        r.defaultFadeDurationMs = 6'000;
        // The content is picked to strain the layout: a title too long for a phone, an artist with
        // tags and an accented letter, and a round with mixed lengths.
        r.queue = {Item{.id = "s1", .trackId = "t1", .source = "youtube", .speedMultiplier = 1.04, .fadeDurationMs = 2'500,
                        .randomSource = true, .title = "Una Noche de Amor en la Playa Bajo las Estrellas", .artist = "Orquesta <b>Típica</b>",
                        .detectedBpm = 124.0, .randomLabel = "Cha cha cha"},
                   Item{.id = "a", .trackId = "ta", .fadeStartAtMs = 100'000, .title = "Rumba", .roundInstanceId = "r1", .roundName = "Latin Final"},
                   Item{.id = "b1", .trackId = std::nullopt, .durationMs = 20'000, .roundInstanceId = "r1"},
                   Item{.id = "c", .trackId = "tc", .title = "Jive", .roundInstanceId = "r1", .roundName = "Latin Final"},
                   // Plays in full: "Play for" reads its length.
                   Item{.id = "f", .trackId = "tf", .durationMs = 214'000, .fadeDurationMs = 0, .title = "Moon River"}};
    }));
    // The theme applies to the whole application, so it is set before the panel and sheets are
    // built and pictured.
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    openPanel();
    QDir().mkpath(test::outputDir());
    const std::pair<const char*, QSize> sizes[] = {
        {"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    for (const auto& [name, size] : sizes) {
        window.resize(size);
        for (const char* shown : {"song", "round", "full-song"}) {
            // Comparing two char pointers would compare addresses, so one side is made a
            // string_view to compare the text.
            const bool round = shown == std::string_view("round");
            if (round)
                openRound("r1");
            else
                openSong(shown == std::string_view("song") ? "s1" : "f");
            QCoreApplication::processEvents();
            QPointer<QWidget> sheet = round ? roundSheet() : songSheet();
            ASSERT_TRUE(sheetOpen(sheet));
            // window() is the top-level window around the sheet. It would end up higher than
            // requested if the sheet's minimum size pushed it open.
            EXPECT_LE(sheet->window()->height(), size.height());
            // save() returns false when the file cannot be written, which fails the test. Names
            // combine sheet and size, as in "song-settings-phone.png".
            EXPECT_TRUE(window.grab().save(
                QDir(test::outputDir()).filePath(QStringLiteral("%1-settings-%2.png").arg(QLatin1String(shown), QLatin1String(name)))));
            // Closes this sheet before the next opens, so that no picture shows two of them
            // stacked.
            routes->maybePop();
            QCoreApplication::processEvents();
        }
    }
}

} // namespace
} // namespace fc
