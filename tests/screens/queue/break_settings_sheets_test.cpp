// The break settings sheet, the break defaults sheet, the Playback sheet and the playback settings
// bar against the test peer (virtual time, a device in a room): what each "Save" and chip sends,
// that break music another member chose survives edits of anything else, that a change the room
// never got says so and leaves the sheet open, the remembered fade and continuing choice, the song
// length stepper and slider, and pictures of the bar and the three sheets at each window size.
#include "screens/queue/settings/break_settings_sheets.h"
#include "screens/queue/settings/playback_settings_bar.h"
#include "screens/queue/settings/playback_settings_sheet.h"
#include "screens/queue/settings/queue_sheet_controls.h"

#include "queue_panel_fixture.h"
#include "test_support.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/settings/stop_slider.h"
#include "ui/components/settings/settling_slider.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/plan/filler_pick.h"
#include "ui/plan/plan_controls.h"
#include "ui/theme/app_style.h"
#include "util/detached_task.h"
#include "widget_events.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using protocol::Json;
using screens::BreakDefaultsSheet;
using screens::BreakItemSheet;
using screens::PlaybackSettingsSheet;
using test::PeerRoomModel;
using Item = PeerRoomModel::ItemData;

// Completes with the given pick and waits for nothing. The pick is taken by value, so the
// coroutine owns its copy and the caller's variable may change afterwards.
QCoro::Task<std::optional<ui::FillerPick>> answerWith(std::optional<ui::FillerPick> pick) { co_return pick; }

// The keys of a sent message other than its type and id, as "key=value" in key order.
std::string keysOf(const Json& message)
{
    std::vector<std::string> parts;
    // Strings go in without quotes and every other value as its JSON text, so an emptied id reads
    // "fillerFolderId=" with nothing after the sign, while a null would read "=null". The string
    // "3" and the number 3 look alike here.
    for (const auto& [key, value] : message.items())
        if (key != "type" && key != "id")
            parts.push_back(key + "=" + (value.is_string() ? value.get<std::string>() : value.dump()));
    // Sorting the joined parts makes the result independent of the order in which the sender added
    // its keys. For example countInBeeps 3 and itemId "b1" always give "countInBeeps=3 itemId=b1".
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const auto& part : parts)
        out += (out.empty() ? "" : " ") + part;
    return out;
}

// Holds one device in a room on the peer, plus the services the sheets take. A test sets the room
// with edit(), opens a sheet, works its controls as a user would and compares the exact keys of
// the message that arrives. Comparing the whole key list, and not single keys, is what proves that
// untouched values are left out. The members are public because the case lambdas further down
// reach them through a reference to this class.
class BreakAndPlaybackSheetsTest : public test::QueuePanelFixture {
public:
    BreakAndPlaybackSheetsTest()
        : QueuePanelFixture({.windowMargin = 16, .sessionValues = false})
    {
    }
    void SetUp() override
    {
        // An ASSERT that fails in the base only returns from the base's own SetUp, so the wrapper
        // is needed to stop here too, before the device is used.
        ASSERT_NO_FATAL_FAILURE(QueuePanelFixture::SetUp());
        notices = std::make_unique<ui::NoticeHost>(&window, time, driver);
        // The own library: a folder, an uploaded song; one playlist.
        const Json library = {
            {"userId", "u-anna"},
            {"folders", Json::array({{{"id", "f-own"}, {"userId", "u-anna"}, {"name", "Lounge"}, {"sortOrder", 1}, {"createdAt", 0}}})},
            {"tracks", Json::array({{{"source", "upload"}, {"id", "t-own"}, {"userId", "u-anna"}, {"sortOrder", 1},
                                     {"blobSha", std::string(64, 'b')}, {"title", "Soft piano"}, {"createdAt", 0}}})}};
        // Ids that are missing from this library, such as "f-theirs" and "t-theirs", stand for
        // music of another member. Adding them here would take away what those tests check.
        device->library.set(std::make_shared<const protocol::Library>(protocol::Library::fromJson(library)));
        // The last two holders are the fixture's own members, which lets a test preset, read or
        // empty what a sheet remembers, even while the sheet is open.
        services = std::make_unique<screens::QueueSettingsServices>(screens::QueueSettingsServices{
            .room = device->room,
            .connection = *device->connection,
            .scheduler = time,
            .library = device->library,
            .playlists = device->playlists,
            .pickFiller = [this](QWidget*, ui::FillerPick) {
                ++pickerOpened;
                // The pick is read when the picker is asked for, so a test must set nextPick
                // before it presses the button that opens the picker.
                return answerWith(nextPick);
            },
            .lastFadeDurationMs = lastFade,
            .lastContinueChoice = lastContinue,
            .serverUrl = device->serverUrl,
        });
        window.show();
    }
    void TearDown() override
    {
        // Sheets still open at the end of a test are closed while the window, the services and the
        // device are all there. The event pass after it lets the dismissals run through before
        // anything is taken down.
        for (auto* overlay : window.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        QCoreApplication::processEvents();
        // The notice host was built on the fixture's window, time and driver, so it goes before
        // the base takes its turn.
        notices.reset();
        QueuePanelFixture::TearDown();
    }

    // The room as the peer holds it, as opposed to device->room, which is the device's copy. A
    // command shows up here once the peer has handled it, so a test that has just saved waits for
    // the change first. The room must exist, since the result is dereferenced unchecked.
    const PeerRoomModel::RoomData& peerRoom() { return *peer.rooms().room(roomId); }
    // Looks in the device's copy of the queue and gives null for an id that isn't there. openBreak
    // passes the result straight on, so the room edit that adds the break has to come first.
    protocol::Ptr<protocol::QueueItem> item(const std::string& id) const
    {
        for (const auto& entry : device->room.value()->queue())
            if (entry->id() == id)
                return entry;
        return nullptr;
    }
    // Waits for the `count`th message of `type` and gives its keys.
    std::string nthSent(const std::string& type, int count)
    {
        // The count starts at 1 and runs over the whole test, because earlier messages stay in the
        // list. More messages than asked for don't fail here, so a test that must rule out extras
        // compares the size itself. The text returned on a timeout can't equal a list of keys, so
        // the caller's comparison fails with a readable reason.
        if (!waitFor([&] { return sent(type).size() >= count; }))
            return "<not sent>";
        return keysOf(sent(type).at(count - 1));
    }
    // Gives an empty string when no notice is up, so a missing notice fails the comparison instead
    // of crashing the test.
    QString notice() const
    {
        ui::NoticeBar* bar = notices->current();
        auto* label = bar ? bar->findChild<QLabel*>(QStringLiteral("noticeMessage")) : nullptr;
        return label ? label->text() : QString();
    }

    // Starts the sheet without waiting for its result, as that comes only when the sheet ends, and
    // lets the events run so that the sheet is built. The search takes the first sheet of the type
    // in the window, so an earlier one has to be closed before. The pointer belongs to the
    // window's widget tree and must not be used once the sheet has gone.
    BreakItemSheet* openBreak(const std::string& id)
    {
        startDetached(screens::showBreakItemSheet(&window, *services, item(id)), QStringLiteral("test"));
        QCoreApplication::processEvents();
        return window.findChild<BreakItemSheet*>();
    }
    BreakDefaultsSheet* openDefaults()
    {
        startDetached(screens::showBreakDefaultsSheet(&window, *services), QStringLiteral("test"));
        QCoreApplication::processEvents();
        return window.findChild<BreakDefaultsSheet*>();
    }
    PlaybackSettingsSheet* openPlayback()
    {
        startDetached(screens::showPlaybackSettingsSheet(&window, *services), QStringLiteral("test"));
        QCoreApplication::processEvents();
        return window.findChild<PlaybackSettingsSheet*>();
    }
    QAbstractButton* button(const char* name) const { return window.findChild<QAbstractButton*>(QString::fromLatin1(name)); }
    // A click() on a disabled button does nothing and says nothing, so being enabled is asserted
    // first. The asserts leave only this function: the test is marked as failed, but the caller
    // goes on.
    void press(QAbstractButton* target)
    {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isEnabled());
        target->click();
        QCoreApplication::processEvents();
    }
    // The break sheet and the defaults sheet use the same object name for their save button, and
    // the search takes the first match, so only one of them should be open when this is called.
    void save() { press(button("breakSheetSave")); }
    // A sheet leaves the widget tree some time after the click that ends it, hence the wait. It
    // looks for the two break sheets only; the Playback sheet needs its own wait.
    bool closed() { return waitFor([&] { return !window.findChild<BreakItemSheet*>() && !window.findChild<BreakDefaultsSheet*>(); }); }
    void chooseType(BreakItemSheet* sheet, protocol::SpacerMode mode)
    {
        // Finds the segment by the mode's number and clicks it, so the change takes the same way
        // through the sheet as a user's choice and doesn't depend on the order of the segments.
        sheet->typeChoice()->segment(sheet->typeChoice()->indexOf(int(mode)))->click();
        QCoreApplication::processEvents();
    }
    // Drops this device's connection; the room stays held while the session is down.
    void dropConnection()
    {
        for (auto* connection : peer.ws().connections())
            if (connection->isOpen())
                connection->drop();
        // The drop is made on the peer's side and the device learns of it later. Without this wait
        // a save could still find the session ready and take the path of a normal save.
        ASSERT_TRUE(waitFor([&] { return device->connection->value().status() != Status::ready; }));
        ASSERT_NE(device->room.value(), nullptr);
    }
    void render(const QString& name)
    {
        // Saving a picture fails when its folder is missing. The check is just that the file was
        // written; the picture isn't compared with another one.
        QDir().mkpath(test::outputDir());
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QDir(test::outputDir()).filePath(name + QStringLiteral(".png"))));
    }

    std::unique_ptr<ui::NoticeHost> notices;
    // The fade length that switching the fade on falls back to while the sheet has remembered no
    // other, so the first switch-on in the fade test sends 5000.
    SettableHolder<std::int64_t> lastFade{5000};
    SettableHolder<std::optional<audio::PlaybackModeChoice>> lastContinue{std::nullopt};
    std::optional<ui::FillerPick> nextPick;
    int pickerOpened = 0;
    std::unique_ptr<screens::QueueSettingsServices> services;
};

// ---- the break settings sheet ----

TEST_F(BreakAndPlaybackSheetsTest, BreakSheetSendsOnlyWhatWasChanged)
{
    ASSERT_TRUE(edit([](auto& r) {
        // One break with a mode of its own, one with no mode stored, and one with its own music.
        // The room's folder set below is what makes the second one open as filler music.
        r.queue = {Item{.id = "b-silent", .trackId = std::nullopt, .durationMs = 30'000, .spacerMode = "silent"},
                   Item{.id = "b-nomode", .trackId = std::nullopt, .durationMs = 20'000},
                   Item{.id = "b-filler", .trackId = std::nullopt, .durationMs = 60'000, .spacerMode = "filler", .fillerFolderId = "f-own"}};
        r.fillerFolderId = "f-own";
    }));

    // Untouched silent break: only the id.
    ASSERT_NE(openBreak("b-silent"), nullptr);
    save();
    EXPECT_EQ(nthSent("set_queue_item_spacer", 1), "itemId=b-silent");
    EXPECT_TRUE(closed());

    // To a clap at 0:00: the readout and the message.
    BreakItemSheet* sheet = openBreak("b-silent");
    chooseType(sheet, protocol::SpacerMode::clap);
    // The first stop is a length of zero, which for a clap break means waiting without a limit, so
    // the readout changes from a time to words.
    sheet->lengthField()->slider()->setValue(0);
    EXPECT_EQ(sheet->lengthField()->readout()->text(), QStringLiteral("until a clap"));
    EXPECT_EQ(sheet->lengthField()->labelWidget()->text(), QStringLiteral("Wait up to"));
    save();
    EXPECT_EQ(nthSent("set_queue_item_spacer", 2), "durationMs=0 itemId=b-silent mode=clap");
    ASSERT_TRUE(closed());
    // The next saves build on the room, so the peer must have applied this one first.
    ASSERT_TRUE(waitFor([&] { return peerRoom().item("b-silent")->spacerMode == "clap"; }));

    // No stored mode, and the room names music: opens as filler music, saves no mode.
    sheet = openBreak("b-nomode");
    EXPECT_EQ(sheet->typeChoice()->selected().toInt(), int(protocol::SpacerMode::filler));
    // The folder's name is looked up in the device's library, as the room stores just the id.
    EXPECT_EQ(sheet->fillerText()->text(), QStringLiteral("Uses the room's default: a random song from Lounge."));
    save();
    EXPECT_EQ(nthSent("set_queue_item_spacer", 3), "itemId=b-nomode");
    ASSERT_TRUE(closed());

    // Filler to clap keeps the stored music.
    sheet = openBreak("b-filler");
    chooseType(sheet, protocol::SpacerMode::clap);
    save();
    EXPECT_EQ(nthSent("set_queue_item_spacer", 4), "itemId=b-filler mode=clap");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(waitFor([&] { return peerRoom().item("b-filler")->spacerMode == "clap"; }));
    EXPECT_EQ(peerRoom().item("b-filler")->fillerFolderId, std::optional<std::string>("f-own"));
}

TEST_F(BreakAndPlaybackSheetsTest, BreakSheetBeepsAndVolume)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = {Item{.id = "b1", .trackId = std::nullopt, .durationMs = 30'000, .spacerMode = "filler", .countInBeeps = 1}};
        r.fillerVolumePercent = 80;
    }));
    BreakItemSheet* sheet = openBreak("b1");
    ui::AppStepper* beeps = sheet->beepsStepper();
    EXPECT_TRUE(beeps->minusButton()->isStepEnabled());
    beeps->accessibleDecrease();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->draft().beeps(), 0);
    EXPECT_FALSE(beeps->minusButton()->isStepEnabled());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("breakBeepsHint"))->text(), QStringLiteral("Off"));
    // Beeps go up by one a step: eight steps from 0 end at 8, and there the plus button goes off.
    // A different step size or upper end would break the checks that follow.
    for (int i = 0; i < 8; ++i)
        beeps->accessibleIncrease();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->draft().beeps(), 8);
    EXPECT_FALSE(beeps->plusButton()->isStepEnabled());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("breakBeepsHint"))->text(), QStringLiteral("8 beeps before the next song"));
    EXPECT_EQ(beeps->accessibleName(), QStringLiteral("Count-in beeps, 8"));

    // The room's volume until the slider moves.
    EXPECT_EQ(sheet->volumeField()->labelWidget()->text(), QStringLiteral("Filler volume"));
    EXPECT_EQ(sheet->volumeField()->readout()->text(), QStringLiteral("80%"));
    // The way back to the room's volume is offered only after the break has got a volume of its
    // own.
    EXPECT_FALSE(sheet->roomVolumeButton()->isVisibleTo(sheet));
    // The slider counts in steps of 5 %, so position 11 is 11 x 5 = 55.
    sheet->volumeField()->slider()->setValue(11); // 55 %
    EXPECT_EQ(sheet->volumeField()->labelWidget()->text(), QStringLiteral("Filler volume (this break)"));
    EXPECT_TRUE(sheet->roomVolumeButton()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->roomVolumeButton()->text(), QStringLiteral("Use the room's volume (80%)"));
    save();
    // The length and the mode were left alone and so are absent, although the break has both
    // stored.
    EXPECT_EQ(nthSent("set_queue_item_spacer", 1), "countInBeeps=8 fillerVolumePercent=55 itemId=b1");
}

// Music another member chose for the break: not in this library, so the sheet shows it as theirs
// and sends it only when the user changes it here.
TEST_F(BreakAndPlaybackSheetsTest, BreakMusicOfAnotherMemberSurvives)
{
    // One way to use the sheet and the exact message it must lead to. The first case changes no
    // music and so must send no filler key, which is what keeps the other member's folder in
    // place.
    struct Case {
        const char* name;
        std::function<void(BreakAndPlaybackSheetsTest&, BreakItemSheet*)> edit;
        std::string sent;
    };
    const Case cases[] = {
        {"only the beeps", [](auto&, BreakItemSheet* s) { s->beepsStepper()->accessibleIncrease(); }, "countInBeeps=3 itemId=b1"},
        {"the room's default",
         [](auto& t, BreakItemSheet*) { t.press(t.button("breakRoomFiller")); },
         "clearFillerFolder=true clearFillerPlaylist=true clearFillerTrack=true itemId=b1"},
        {"an own folder",
         [](auto& t, BreakItemSheet*) {
             // The stored break plays the same song each time, while this pick says false. The
             // flag therefore differs too, and the message has to carry it along with the new
             // folder id.
             t.nextPick = ui::FillerFolder{"f-own", QStringLiteral("Lounge"), false};
             t.press(t.button("breakPickFiller"));
         },
         "fillerFolderId=f-own fillerSameSong=false itemId=b1"},
    };
    // Runs on through the cases, since the messages of the earlier ones stay in the list.
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each save changes the break in the room, so every case starts by putting the other
        // member's music back.
        ASSERT_TRUE(edit([](auto& r) {
            r.queue = {Item{.id = "b1", .trackId = std::nullopt, .durationMs = 30'000, .spacerMode = "filler", .countInBeeps = 2,
                            .fillerFolderId = "f-theirs", .fillerSameSong = true}};
        }));
        BreakItemSheet* sheet = openBreak("b1");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->fillerText()->text(), QStringLiteral("This break has its own filler music."));
        EXPECT_EQ(sheet->fillerCard()->accessibleName(), QStringLiteral("Music chosen by another member"));
        c.edit(*this, sheet);
        QCoreApplication::processEvents();
        save();
        EXPECT_EQ(nthSent("set_queue_item_spacer", ++count), c.sent);
        ASSERT_TRUE(closed());
    }
}

TEST_F(BreakAndPlaybackSheetsTest, UnsentSaveSaysSoAndKeepsTheSheet)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = {Item{.id = "b1", .trackId = std::nullopt, .durationMs = 30'000, .spacerMode = "silent"}}; }));
    BreakItemSheet* sheet = openBreak("b1");
    sheet->beepsStepper()->accessibleIncrease();
    dropConnection();
    save();
    EXPECT_EQ(notice(), QStringLiteral("Not connected to the room \u2014 the change wasn't saved."));
    // Comparing the pointer shows that this is still the same sheet, not one that was closed and
    // opened again.
    EXPECT_EQ(window.findChild<BreakItemSheet*>(), sheet);
    // The working copy still has the added beep, 0 + 1 = 1, so the user can save again without
    // redoing the change.
    EXPECT_EQ(sheet->draft().beeps(), 1);

    // The defaults sheet alike.
    press(button("breakSheetCancel"));
    ASSERT_TRUE(closed());
    BreakDefaultsSheet* defaults = openDefaults();
    // The length slider moves in steps of 5 s here: position 4 is 20 s, and 9 in the next test is
    // 45 s.
    defaults->lengthField()->slider()->setValue(4);
    press(button("breakSheetSave"));
    EXPECT_EQ(window.findChild<BreakDefaultsSheet*>(), defaults);
    EXPECT_EQ(defaults->draft().lengthMs(), 20'000);
    EXPECT_TRUE(sent("set_queue_defaults").isEmpty());
}

// ---- the break defaults sheet ----

TEST_F(BreakAndPlaybackSheetsTest, DefaultsSheetSendsOnlyWhatWasChanged)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.defaultSpacerMs = 30'000;
        r.fillerFolderId = "f-own";
        r.fillerVolumePercent = 60;
    }));
    BreakDefaultsSheet* sheet = openDefaults();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->lengthField()->readout()->text(), QStringLiteral("0:30"));
    sheet->lengthField()->slider()->setValue(9); // 45 s
    save();
    EXPECT_EQ(nthSent("set_queue_defaults", 1), "defaultSpacerMs=45000");
    ASSERT_TRUE(closed());

    sheet = openDefaults();
    EXPECT_TRUE(sheet->clearButton()->isVisibleTo(sheet));
    press(sheet->clearButton());
    EXPECT_FALSE(sheet->clearButton()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->volumeField()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->pickButton()->text(), QStringLiteral("Pick filler music\u2026"));
    save();
    // The room's music is cleared by sending all three ids as empty strings, unlike a single
    // break, whose message has separate clear flags. All three go out although just the folder was
    // set.
    EXPECT_EQ(nthSent("set_queue_defaults", 2), "fillerFolderId= fillerPlaylistId= fillerTrackId=");
    ASSERT_TRUE(closed());
    // The clearing has to reach the room before the edit below. Arriving later, it would wipe the
    // track that the edit sets.
    ASSERT_TRUE(waitFor([&] { return !peerRoom().fillerFolderId; }));

    // Another member's music for the room: kept through a length change.
    ASSERT_TRUE(edit([](auto& r) { r.fillerTrackId = "t-theirs"; }));
    sheet = openDefaults();
    EXPECT_EQ(sheet->fillerCard()->accessibleName(), QStringLiteral("Music chosen by another member"));
    EXPECT_TRUE(sheet->clearButton()->isVisibleTo(sheet));
    sheet->lengthField()->slider()->setValue(0);
    save();
    EXPECT_EQ(nthSent("set_queue_defaults", 3), "defaultSpacerMs=0");
    ASSERT_TRUE(closed());
    ASSERT_TRUE(waitFor([&] { return peerRoom().defaultSpacerMs == 0; }));
    EXPECT_EQ(peerRoom().fillerTrackId, std::optional<std::string>("t-theirs"));
}

// ---- the Playback sheet ----

TEST_F(BreakAndPlaybackSheetsTest, PlaybackChipsAndShuffle)
{
    ASSERT_TRUE(edit([](auto& r) { r.playbackMode = "repeat_random"; }));
    PlaybackSettingsSheet* sheet = openPlayback();
    ASSERT_NE(sheet, nullptr);
    // Reads the device's copy of the mode, while waitMode below looks at the peer's. Comparing
    // both at the end shows that the change went out and came back.
    const auto mode = [&] { return std::string(protocol::toJson(device->room.value()->playbackMode())); };
    const auto waitMode = [&](const char* wanted) { return waitFor([&] { return peerRoom().playbackMode == wanted; }); };

    // "Stop": play_one; shuffle and the end chips go inert with the note.
    press(sheet->afterEachChips()->chip(int(audio::AfterEachSong::stop)));
    EXPECT_EQ(nthSent("set_playback_mode", 1), "mode=play_one");
    ASSERT_TRUE(waitMode("play_one"));
    // The peer having the new mode doesn't mean the sheet has drawn it yet, so the events run
    // before the controls are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet->shuffleSwitch()->isEnabled());
    EXPECT_FALSE(sheet->shuffleSwitch()->isChecked());
    EXPECT_FALSE(sheet->atEndChips()->chip(int(audio::AtQueueEnd::startOver))->isEnabled());
    EXPECT_TRUE(sheet->atEndChips()->chip(int(audio::AtQueueEnd::stop))->isChecked());
    EXPECT_FALSE(sheet->atEndChips()->chip(int(audio::AtQueueEnd::stop))->isEnabled());
    EXPECT_EQ(sheet->note()->text(), QStringLiteral("Shuffle and the end of the queue apply when songs continue."));

    // "Continue" restores shuffle with start over; a selected chip sends nothing.
    press(sheet->afterEachChips()->chip(int(audio::AfterEachSong::next)));
    EXPECT_EQ(nthSent("set_playback_mode", 2), "mode=repeat_random");
    ASSERT_TRUE(waitMode("repeat_random"));
    press(sheet->afterEachChips()->chip(int(audio::AfterEachSong::next)));
    EXPECT_FALSE(sheet->atEndChips()->chip(int(audio::AtQueueEnd::repeatLast))->isEnabled());
    EXPECT_EQ(sheet->note()->text(), QStringLiteral("Repeat last song isn't available with Shuffle."));

    // Shuffle on at play_all_repeat_last gives repeat_random (once the shown mode is the room's again).
    time.advance(Millis(2000));
    ASSERT_TRUE(edit([](auto& r) { r.playbackMode = "play_all_repeat_last"; }));
    press(sheet->shuffleSwitch());
    EXPECT_EQ(nthSent("set_playback_mode", 3), "mode=repeat_random");
    ASSERT_TRUE(waitMode("repeat_random"));
    QTest::qWait(50);
    // The earlier press on the chip that was already selected would have sent mode=repeat_random
    // as well, and so would pass the check of the third message unnoticed. Only the total shows
    // that it sent nothing, after a short real wait for a late one.
    EXPECT_EQ(sent("set_playback_mode").size(), 3);
    EXPECT_EQ(mode(), "repeat_random");

    // With nothing remembered in this run, "Continue" after "Stop" gives play_all.
    lastContinue.set(std::nullopt);
    time.advance(Millis(2000));
    ASSERT_TRUE(edit([](auto& r) { r.playbackMode = "repeat_one"; }));
    press(sheet->afterEachChips()->chip(int(audio::AfterEachSong::next)));
    EXPECT_EQ(nthSent("set_playback_mode", 4), "mode=play_all");
}

TEST_F(BreakAndPlaybackSheetsTest, PlaybackFadeRemembersTheLastLength)
{
    ASSERT_TRUE(edit([](auto& r) {
        // A start time with a fade length of 0 means that songs play in full: the start is kept,
        // but the fade section stays hidden.
        r.defaultFadeStartAtMs = 100'000;
        r.defaultFadeDurationMs = 0;
    }));
    PlaybackSettingsSheet* sheet = openPlayback();
    EXPECT_FALSE(sheet->fadeSection()->isVisibleTo(sheet));
    // These chips are keyed by a bool: true limits the song length by a fade, false turns that
    // off.
    press(sheet->songLengthChips()->chip(true));
    EXPECT_EQ(nthSent("set_queue_defaults", 1), "fadeDurationMs=5000");
    ASSERT_TRUE(waitFor([&] { return sheet->fadeSection()->isVisibleTo(sheet); }));

    ASSERT_TRUE(edit([](auto& r) { r.defaultFadeDurationMs = 3'000; }));
    press(sheet->songLengthChips()->chip(true)); // already on: nothing
    press(sheet->songLengthChips()->chip(false));
    // The second message being the 0 of the off chip also shows that the press on the selected
    // chip sent nothing, as otherwise that one would stand here.
    EXPECT_EQ(nthSent("set_queue_defaults", 2), "fadeDurationMs=0");
    ASSERT_TRUE(waitFor([&] { return !sheet->fadeSection()->isVisibleTo(sheet); }));
    press(sheet->songLengthChips()->chip(true));
    EXPECT_EQ(nthSent("set_queue_defaults", 3), "fadeDurationMs=3000");
    // The length was set in the room and not on this sheet, so switching off must remember the
    // room's value of 3000 and not the 5000 sent earlier.
    EXPECT_EQ(lastFade.value(), 3000);

    // A room fade of 0.2 s shows as 0.5.
    ASSERT_TRUE(edit([](auto& r) { r.defaultFadeDurationMs = 200; }));
    EXPECT_EQ(sheet->fadeText()->text(), QStringLiteral("Fade out over 0.5 s"));
    EXPECT_DOUBLE_EQ(sheet->fadeSlider()->value(), 0.5);
}

TEST_F(BreakAndPlaybackSheetsTest, PlaybackSongLengthStepperAndSlider)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.defaultFadeStartAtMs = 100'000;
        r.defaultFadeDurationMs = 5'000;
    }));
    PlaybackSettingsSheet* sheet = openPlayback();
    ui::AppStepper* stepper = sheet->lengthStepper();
    EXPECT_EQ(sheet->lengthValue()->text(), QStringLiteral("1:40"));
    // 1:40 lies between two stops, so the first step goes to the next lower stop, 90 s, and not a
    // full 15 s down to 85 s. From there the steps are even: 75 s, then back to 90 s.
    stepper->accessibleDecrease();
    EXPECT_EQ(sheet->lengthValue()->text(), QStringLiteral("1:30"));
    EXPECT_EQ(nthSent("set_queue_defaults", 1), "fadeStartAtMs=90000");
    stepper->accessibleDecrease();
    EXPECT_EQ(sheet->lengthValue()->text(), QStringLiteral("1:15"));
    stepper->accessibleIncrease();
    EXPECT_EQ(sheet->lengthValue()->text(), QStringLiteral("1:30"));
    // Each step is sent, and reaches the server before the room is changed there below.
    EXPECT_EQ(nthSent("set_queue_defaults", 2), "fadeStartAtMs=75000");
    EXPECT_EQ(nthSent("set_queue_defaults", 3), "fadeStartAtMs=90000");
    EXPECT_EQ(stepper->minusButton()->toolTip(), QStringLiteral("Shorter (\u221215 s)"));
    EXPECT_EQ(stepper->accessibleName(), QStringLiteral("Songs play for, 1:30"));

    // The ends disable their buttons.
    ASSERT_TRUE(edit([](auto& r) { r.defaultFadeStartAtMs = 0; }));
    EXPECT_FALSE(stepper->minusButton()->isStepEnabled());
    // 600000 ms is 10:00, the upper end of the range.
    ASSERT_TRUE(edit([](auto& r) { r.defaultFadeStartAtMs = 600'000; }));
    EXPECT_FALSE(stepper->plusButton()->isStepEnabled());
    EXPECT_TRUE(stepper->minusButton()->isStepEnabled());

    // Dragged to 2:00 and let go: 2:00 stays through other room updates until the length changes.
    peer.rooms().holdCommands("set_queue_defaults", true);
    // The steps above have already sent messages of this type, so the one from the drag is counted
    // from here.
    const int before = int(sent("set_queue_defaults").size());
    QSlider* slider = sheet->lengthSlider()->slider();
    // Down, move and up imitate a drag with the mouse, as opposed to a value that is set by the
    // program.
    slider->setSliderDown(true);
    slider->setValue(8); // 120 s
    slider->setSliderDown(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(nthSent("set_queue_defaults", before + 1), "fadeStartAtMs=120000");
    ASSERT_TRUE(edit([](auto& r) { r.playbackMode = "repeat_all"; }));
    EXPECT_EQ(sheet->lengthValue()->text(), QStringLiteral("2:00"));
    // A length that differs from the one held so far is a real change in the room, and it replaces
    // the 2:00 that the user had chosen.
    ASSERT_TRUE(edit([](auto& r) { r.defaultFadeStartAtMs = 150'000; }));
    EXPECT_EQ(sheet->lengthValue()->text(), QStringLiteral("2:30"));
    peer.rooms().holdCommands("set_queue_defaults", false);
}

TEST_F(BreakAndPlaybackSheetsTest, TheWheelScrollsTheSheetsUntilASliderHasTheFocus)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.defaultFadeStartAtMs = 100'000;
        r.defaultFadeDurationMs = 5'000;
        r.queue = {Item{.id = "b1", .trackId = std::nullopt, .durationMs = 20'000, .spacerMode = "filler"}};
    }));
    // Low enough that each sheet is taller than the window; otherwise there would be nothing to
    // scroll.
    window.resize(390, 420);
    QApplication::setActiveWindow(&window);
    // Qt gives a widget the focus only in an active window, so without this the hasFocus check
    // below would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const auto focusNothing = [] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    };
    // Three notches over `slider`: without the focus they scroll the sheet and change nothing.
    const auto unfocusedNotchesScroll = [&](QSlider* slider) {
        // Opening a sheet or the round before may have left the focus on a control.
        focusNothing();
        QScrollArea* scroll = test::scrollAreaOf(slider);
        ASSERT_NE(scroll, nullptr);
        ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the sheet is taller than the window";
        scroll->ensureWidgetVisible(slider, 0, 0);
        const int top = scroll->verticalScrollBar()->value();
        const int value = slider->value();
        // Scrolls down, or up when the sheet is already at its lower end, because notches against
        // the end would move nothing and look like a failure.
        test::wheelNotches(slider, top < scroll->verticalScrollBar()->maximum() ? -3 : 3);
        EXPECT_NE(scroll->verticalScrollBar()->value(), top);
        EXPECT_EQ(slider->value(), value);
        // Gives a change that was wrongly taken up the time to settle and be sent, so that the
        // count of messages shows it.
        time.advance(1s);
    };

    // The Playback sheet sends the room's defaults: once per rested run of notches, none unfocused.
    PlaybackSettingsSheet* playback = openPlayback();
    ASSERT_NE(playback, nullptr);
    // The casts give the list one common element type, which a loop over a braced list needs.
    for (QSlider* slider : {static_cast<QSlider*>(playback->lengthSlider()->slider()), static_cast<QSlider*>(playback->fadeSlider()->slider())}) {
        SCOPED_TRACE(slider->accessibleName().toStdString());
        // Taken before the unfocused notches, so that a message caused by them counts against the
        // single one allowed below.
        const qsizetype before = sent("set_queue_defaults").size();
        unfocusedNotchesScroll(slider);
        slider->setFocus();
        ASSERT_TRUE(slider->hasFocus());
        const int value = slider->value();
        // Turns away from the upper end when the slider stands there, so that the value is sure to
        // change.
        test::wheelNotches(slider, value < slider->maximum() ? 3 : -3);
        EXPECT_NE(slider->value(), value);
        // The slider sends once it has rested this long, so three notches make one message and not
        // three.
        time.advance(ui::SettlingSlider::kRest);
        ASSERT_NE(nthSent("set_queue_defaults", int(before) + 1), "<not sent>");
        // Waits for the room's answer, so that it doesn't arrive in the middle of the next
        // slider's round.
        ASSERT_TRUE(waitForRevision());
        EXPECT_EQ(sent("set_queue_defaults").size(), before + 1);
    }
    for (auto* overlay : window.findChildren<ui::ModalOverlay*>())
        overlay->dismiss();
    QCoreApplication::processEvents();

    // The break sheets keep a working copy: unfocused notches leave it as it was.
    BreakItemSheet* item = openBreak("b1");
    ASSERT_NE(item, nullptr);
    for (auto* field : {item->lengthField(), item->volumeField()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        const QString readout = field->readout()->text();
        unfocusedNotchesScroll(field->slider());
        EXPECT_EQ(field->readout()->text(), readout);
    }
}

TEST_F(BreakAndPlaybackSheetsTest, UnsentChipSaysSoAndShowsTheRoomsValue)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.defaultFadeStartAtMs = 100'000;
        r.defaultFadeDurationMs = 5'000;
    }));
    PlaybackSettingsSheet* sheet = openPlayback();
    dropConnection();
    press(sheet->songLengthChips()->chip(false));
    EXPECT_EQ(notice(), QStringLiteral("Not connected to the room \u2014 the change wasn't saved."));
    // The chip takes effect at once and has no working copy to keep, so after a failure the sheet
    // shows what the room has: the fade is still on. The break sheets differ here, as they hold on
    // to the user's change.
    EXPECT_TRUE(sheet->fadeSection()->isVisibleTo(sheet));
    sheet->lengthStepper()->accessibleIncrease();
    // A step that went out would have moved the reading to another stop. It stays at the room's
    // 100 s instead.
    EXPECT_EQ(sheet->lengthValue()->text(), QStringLiteral("1:40"));
    EXPECT_TRUE(sent("set_queue_defaults").isEmpty());
}

// ---- the bar ----

TEST_F(BreakAndPlaybackSheetsTest, BarReadsTheRoomAndOpensTheSheet)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.playbackMode = "play_all";
        // Just under 91 s, to show that the bar cuts off the part of a second: it reads 1:30,
        // where rounding would give 1:31.
        r.defaultFadeStartAtMs = 90'999;
        r.defaultFadeDurationMs = 5'000;
        r.defaultSpacerMs = 30'000;
    }));
    // The window is the parent and owns the bar, so nothing here deletes it.
    auto* bar = new screens::PlaybackSettingsBar(*services, &window);
    window.layout()->addWidget(bar);
    // The stretch takes up the rest of the window. Without it the bar could be pulled to the full
    // height, and the height check would say nothing about the bar itself.
    qobject_cast<QVBoxLayout*>(window.layout())->addStretch(1);
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->text());
    EXPECT_EQ(bar->text()->mode, QStringLiteral("Play through, then stop"));
    EXPECT_EQ(bar->text()->details(), QStringLiteral("Songs play 1:30 \u00b7 New breaks 0:30"));
    EXPECT_EQ(bar->accessibleName(), QStringLiteral("Playback settings: Play through, then stop. Songs play 1:30. New breaks 0:30."));
    EXPECT_GE(bar->height(), 48);
    bar->setFocus();
    // Opens the sheet by key and not by click, which shows that the bar can be used without a
    // mouse.
    QTest::keyClick(bar, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_NE(window.findChild<PlaybackSettingsSheet*>(), nullptr);

    // "Break settings…" opens the defaults on top.
    press(button("breakDefaultsButton"));
    EXPECT_NE(window.findChild<BreakDefaultsSheet*>(), nullptr);
}

// ---- pictures ----

TEST_F(BreakAndPlaybackSheetsTest, RendersAtEachWindowSize)
{
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0); // as the application looks
    ASSERT_TRUE(edit([](auto& r) {
        r.playbackMode = "repeat_random";
        r.defaultFadeStartAtMs = 150'000;
        r.defaultFadeDurationMs = 5'000;
        r.defaultSpacerMs = 30'000;
        r.fillerFolderId = "f-own";
        r.fillerVolumePercent = 70;
        r.queue = {Item{.id = "b1", .trackId = std::nullopt, .durationMs = 45'000, .spacerMode = "filler", .countInBeeps = 4,
                        .fillerFolderId = "f-own", .fillerSameSong = true, .fillerVolumePercent = 60}};
    }));
    auto* bar = new screens::PlaybackSettingsBar(*services, &window);
    window.layout()->addWidget(bar);
    qobject_cast<QVBoxLayout*>(window.layout())->addStretch(1);
    const std::pair<const char*, QSize> sizes[] = {
        {"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    // The bar stays through all the sizes, while each sheet is closed before the next one opens,
    // because the helpers find sheets and buttons by the first match in the window.
    for (const auto& [name, size] : sizes) {
        window.resize(size);
        QCoreApplication::processEvents();
        render(QStringLiteral("queue-settings-bar-%1").arg(QLatin1String(name)));
        ASSERT_NE(openBreak("b1"), nullptr);
        render(QStringLiteral("break-item-sheet-%1").arg(QLatin1String(name)));
        press(button("breakSheetCancel"));
        ASSERT_TRUE(closed());
        ASSERT_NE(openDefaults(), nullptr);
        render(QStringLiteral("break-defaults-sheet-%1").arg(QLatin1String(name)));
        press(button("breakSheetCancel"));
        ASSERT_TRUE(closed());
        ASSERT_NE(openPlayback(), nullptr);
        render(QStringLiteral("playback-sheet-%1").arg(QLatin1String(name)));
        press(button("playbackSheetDone"));
        ASSERT_TRUE(waitFor([&] { return !window.findChild<PlaybackSettingsSheet*>(); }));
    }
    // A clap break and another member's music.
    window.resize(390, 844);
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = {Item{.id = "b2", .trackId = std::nullopt, .durationMs = 0, .spacerMode = "clap", .fillerTrackId = "t-theirs"}};
    }));
    ASSERT_NE(openBreak("b2"), nullptr);
    render(QStringLiteral("break-item-sheet-clap-phone"));
    // Switching the type brings the stored music into view for the picture. Nothing is saved, so
    // the break in the room stays a clap.
    chooseType(window.findChild<BreakItemSheet*>(), protocol::SpacerMode::filler);
    render(QStringLiteral("break-item-sheet-others-music-phone"));
}

} // namespace
} // namespace fc
