// The queue workspace's summary bar and side panel against the test peer with a device in a room
// (virtual time): what the side panel shows now, next and in its structure (and that it makes its
// rows again only when that changes), its four buttons bound to the panel's actions, the summary
// bar's pills and its way back to the compact console, the side panel's width rule, and pictures of
// the workspace at each window class and of the bar wrapping when narrow.
#include "screens/queue/queue_workspace.h"

#include "file_dialogs.h"
#include "l10n/app_localizations.h"
#include "peer/fake_audio.h"
#include "queue_panel_fixture.h"
#include "recording_file_picker.h"
#include "screens/queue/queue_follow.h"
#include "screens/queue/queue_header.h"
#include "screens/queue/queue_panel.h"
#include "state/interface_preferences.h"
#include "state/topic_holders.h"
#include "test_support.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/theme/app_style.h"
#include "util/store/in_memory_secure_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace fc {
namespace {

using screens::QueuePanel;
using screens::QueueWorkspaceSidePanel;
using screens::QueueWorkspaceSummaryBar;
using test::PeerRoomModel;
using test::click;
using test::song;
using test::songs;
using Item = PeerRoomModel::ItemData;
using Text = l10n::AppLocalizations;

// A 3-minute song of a round (and heat).
Item member(int n, const std::string& round, std::optional<std::string> heat = std::nullopt)
{
    // The entry's id and title come from n: 3 gives "q3" and "Song 3". The tests name the active
    // entry by that id, so each n may appear only once in a queue.
    Item item = song(n);
    item.roundInstanceId = round;
    item.roundName = "Round " + round;
    // Without a heat the round is listed by itself. With one, the heat is listed in its place.
    if (heat) {
        item.heatInstanceId = heat;
        item.heatName = "Heat " + *heat;
    }
    return item;
}

// A heat of two rounds with a break in it, a loose song, a clap break, a round of two and loose songs.
std::vector<Item> standardFinal()
{
    // The eleven entries add up to what the summary bar's test expects: 4 + 1 + 2 + 1 = 8 songs, 3
    // breaks, 3 rounds and 1 heat. A change here changes those figures and the saved pictures.
    std::vector<Item> q;
    const char* dances[][3] = {{"Fascination", "Ballroom Strings", "Waltz"},  {"La Cumparsita", "Orquesta Típica", "Tango"},
                               {"Fly Me to the Moon", "The Night Band", "Foxtrot"}, {"Sing Sing Sing", "Big Band", "Quickstep"}};
    for (int round = 0; round < 2; ++round) {
        for (int d = 0; d < 2; ++d) {
            // The dances last 95 s and 100 s, so with its 30 s break each of the two rounds takes
            // 225 s.
            Item item{.id = "h" + std::to_string(round) + std::to_string(d), .trackId = "t", .durationMs = 95'000 + d * 5'000};
            // The row of the table is round × 2 + d: the second round's first dance is row 2, "Fly
            // Me to the Moon".
            item.title = dances[round * 2 + d][0];
            item.artist = dances[round * 2 + d][1];
            item.detectedBpm = 128 + 3 * d;
            item.heatInstanceId = "heat-1";
            item.heatName = "Standard final";
            item.roundInstanceId = "round-" + std::to_string(round);
            item.roundName = round == 0 ? "Heat 1" : "Heat 2";
            q.push_back(item);
        }
        // No track id makes the entry a break. It carries the ids of both the heat and the round,
        // so it lies inside the frames of both.
        Item pause{.id = "hb" + std::to_string(round), .trackId = std::nullopt, .durationMs = 30'000};
        pause.heatInstanceId = "heat-1";
        pause.roundInstanceId = "round-" + std::to_string(round);
        pause.countInBeeps = 2;
        q.push_back(pause);
    }
    Item loose = song(90, 201'000);
    // A title far too long for its row, so the pictures show how it is cut.
    loose.title = "A Very Long Title For A Slow Foxtrot That Never Seems To End At All";
    loose.artist = "The Orchestra of the Night";
    q.push_back(loose);
    // A clap break of 0 ms counts as a break in the summary but adds nothing to the total.
    Item clap{.id = "clap", .trackId = std::nullopt, .durationMs = 0};
    clap.spacerMode = "clap";
    clap.countInBeeps = 4;
    q.push_back(clap);
    for (int i = 1; i <= 2; ++i) {
        Item item = member(40 + i, "latin");
        // Replaces the name that member() made from the id. Both entries get the same one, as they
        // share the round "latin".
        item.roundName = "Latin round";
        q.push_back(item);
    }
    q.push_back(song(50));
    return q;
}

// Puts a workspace panel into the fixture's window, with its pickers and libraries. A test first
// sets the room, the window's size and, if it needs one, its own file picker, and then calls
// open(). The helpers look the widgets up in the current panel each time, so they also fit a test
// that opens several panels in turn.
class QueueWorkspaceTest : public test::QueuePanelFixture {
protected:
    QueueWorkspaceTest()
        : QueuePanelFixture({.windowSize = {1280, 800}, .reduceMotion = false, .restOverHttp = true})
    {
    }
    void TearDown() override
    {
        // Dialogs that a test left open hang in the window. They are dismissed, and their pending
        // events handled, while the fixture is still whole; only then is the base torn down.
        for (ui::ModalOverlay* overlay : window.findChildren<ui::ModalOverlay*>())
            overlay->dismiss();
        QCoreApplication::processEvents();
        QueuePanelFixture::TearDown();
    }

    QueuePanel& open(QueuePanel::Fields fields = {.workspaceMode = true})
    {
        QueuePanel::Services services = panelServices();
        // The picker is chosen at this moment, so a test that wants another one must set it before
        // it calls open().
        services.filePicker = filePicker ? filePicker : &picker;
        services.sourcePicker.emplace(ui::LibrarySourcePickerInputs{library, playlists, recent, *device->connection});
        return showPanel(std::move(services), std::move(fields), {}, 2);
    }

    // Null when the panel was built without workspace mode, which the tests use to show that the
    // part is absent.
    QueueWorkspaceSidePanel* sidePanel() const { return panel->findChild<QueueWorkspaceSidePanel*>(); }
    QueueWorkspaceSummaryBar* summaryBar() const { return panel->findChild<QueueWorkspaceSummaryBar*>(); }
    // The visible button named `name` under `root`.
    static QAbstractButton* button(QWidget* root, const QString& name)
    {
        // The side panel, the header and the sheets can hold buttons of the same name, so the
        // search is limited to one root and skips hidden ones. Null means that no such button is
        // visible.
        for (QAbstractButton* child : root->findChildren<QAbstractButton*>())
            if (child->accessibleName() == name && child->isVisible())
                return child;
        return nullptr;
    }
    void png(QWidget& widget, const QString& name)
    {
        // Creates the output folder if needed, since saving a picture does not. A picture that
        // cannot be written fails the test.
        QDir().mkpath(test::outputDir());
        EXPECT_TRUE(widget.grab().save(QDir(test::outputDir()).filePath(name)));
    }

    test::RecordingFilePicker picker;
    ui::FilePicker* filePicker = nullptr; // the double unless a test sets another
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    // Declared before the recent folders, which are constructed with it. Members are built in this
    // order and destroyed in the reverse one.
    InMemorySecureStore recentStore;
    RecentFoldersNotifier recent{recentStore};
};

TEST_F(QueueWorkspaceTest, TheSidePanelShowsNowNextAndTheStructure)
{
    // Declared before the side panel, which is given this holder, so that it is destroyed after
    // it.
    SettableHolder<std::int64_t> position{0};
    QueueWorkspaceSidePanel side(device->room, position, {.nowPlaying = [] {}});
    side.resize(380, 800);
    // The panel has to be visible before the cases run, since it works out nothing while hidden.
    side.show();
    struct Row {
        QString label, title;
        bool active;
    };
    struct Case {
        const char* name;
        std::vector<Item> queue;
        std::optional<std::string> active;
        std::int64_t positionMs;
        Row now, next;
        bool nowPlaying;
        std::vector<QString> groups; // title: detail
        QString note;
    };
    std::vector<Item> fifteen;
    for (int i = 1; i <= 15; ++i)
        fifteen.push_back(member(i, "r" + std::to_string(i)));
    // Round A stands by itself with two songs, then comes a loose song, then heat H with rounds B
    // and C. The list thus has two lines, A and H, and B and C never appear as lines.
    const std::vector<Item> rounds = {member(1, "A"), member(2, "A"), song(3), member(4, "B", "H"), member(5, "C", "H")};
    // Every song lasts 3:00, so a round of two reads 6:00. Of fifteen rounds twelve get a line and
    // the note counts the other 3. With nothing active the first entry stands both as ready and as
    // next. The note about missing groups appears whenever the list is empty, even if there are
    // songs.
    const Case cases[] = {
        {"nothing active: Ready with the first entry, twice", songs(3), std::nullopt, 0, {"Ready", "Song 1", false}, {"Next", "Song 1", false},
         false, {}, Text::queueWorkspaceNoGroups()},
        {"the last entry active: nothing next", songs(3), "q3", 0, {"Now", "Song 3", true}, {"Next", "Nothing queued", false}, true, {},
         Text::queueWorkspaceNoGroups()},
        {"15 groups: 12 and the rest counted", fifteen, "q1", 0, {"Now", "Song 1", true}, {"Next", "Song 2", false}, true,
         {"Round r1: 1 dance \u00b7 0:00 / 3:00", "Round r2: 1 dance \u00b7 3:00", "Round r3: 1 dance \u00b7 3:00", "Round r4: 1 dance \u00b7 3:00",
          "Round r5: 1 dance \u00b7 3:00", "Round r6: 1 dance \u00b7 3:00", "Round r7: 1 dance \u00b7 3:00", "Round r8: 1 dance \u00b7 3:00",
          "Round r9: 1 dance \u00b7 3:00", "Round r10: 1 dance \u00b7 3:00", "Round r11: 1 dance \u00b7 3:00", "Round r12: 1 dance \u00b7 3:00"},
         "+ 3 more"},
        {"a round 1 min in", rounds, "q1", 60'000, {"Now", "Song 1", true}, {"Next", "Song 2", false}, true,
         {"Round A: 2 dances \u00b7 1:00 / 6:00", "Heat H: 2 rounds \u00b7 2 dances \u00b7 6:00"}, ""},
        {"an empty queue", {}, std::nullopt, 0, {"Ready", "Nothing queued", false}, {"Next", "Nothing queued", false}, false, {},
         Text::queueWorkspaceNoGroups()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position changes while the room still holds the previous case's queue. The rows are
        // checked only after the edit below, when both belong together.
        position.set(c.positionMs);
        ASSERT_TRUE(edit([&](auto& r) {
            r.queue = c.queue;
            r.activeItemId = c.active;
        }));
        // Both rows obey the same rule: label, title, highlight, and an accessible name that joins
        // the two texts, such as "Now: Song 1".
        for (const auto& [row, want] : {std::pair{side.nowRow(), c.now}, std::pair{side.nextRow(), c.next}}) {
            EXPECT_EQ(row->label(), want.label);
            EXPECT_EQ(row->title(), want.title);
            EXPECT_EQ(row->active(), want.active);
            EXPECT_EQ(row->accessibleName(), want.label + ": " + want.title);
        }
        // Without an active entry there is nothing to go back to, so the button is hidden.
        EXPECT_EQ(side.nowPlayingButton()->isVisible(), c.nowPlaying);
        std::vector<QString> groups;
        for (const screens::WorkspaceGroupRow* row : side.groupRows())
            groups.push_back(row->accessibleName() + ": " + row->accessibleDescription());
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(side.structureNote(), c.note);
    }

    // The playing round's line is the highlighted one.
    ASSERT_TRUE(edit([&](auto& r) {
        r.queue = rounds;
        // Song 5 is in round C of heat H, so the heat's line is the one that plays, not a line of
        // the round.
        r.activeItemId = "q5";
    }));
    ASSERT_EQ(side.groupRows().size(), 2u);
    EXPECT_FALSE(side.groupRows()[0]->group().active);
    EXPECT_TRUE(side.groupRows()[1]->group().active);

    // The rows are made again when what they show changes (the playing heat's time), not for the
    // same second again nor for a room change they do not show.
    const int builds = side.rowBuilds();
    // Song 4's 180 s are over and song 5 is at 61 s: 241 s, or 4:01 of 6:00.
    position.set(61'000);
    EXPECT_EQ(side.rowBuilds(), builds + 1);
    EXPECT_EQ(side.groupRows()[1]->group().detail, "2 rounds \u00b7 2 dances \u00b7 4:01 / 6:00");
    // The room's name appears nowhere in the side panel, so this change reaches it without making
    // any row again.
    ASSERT_TRUE(edit([](auto& r) { r.name = "Floor 2"; }));
    EXPECT_EQ(side.rowBuilds(), builds + 1);
    QWidget* song = button(&side, Text::queueWorkspaceAddSong());
    ASSERT_NE(song, nullptr);
    position.set(62'000);
    // Compares the pointers: the time moved on and the group rows changed, but the button is still
    // the same widget. A rebuilt button would lose its focus or a press in progress.
    EXPECT_EQ(button(&side, Text::queueWorkspaceAddSong()), song); // the buttons stay
}

TEST_F(QueueWorkspaceTest, AHiddenSidePanelWorksOutNothingAndCatchesUpWhenShown)
{
    SettableHolder<std::int64_t> position{0};
    QueueWorkspaceSidePanel side(device->room, position, {.nowPlaying = [] {}});
    side.resize(380, 800);
    side.show();
    ASSERT_TRUE(edit([&](auto& r) {
        r.queue = {member(1, "A"), member(2, "A"), song(3)};
        r.activeItemId = "q1";
    }));
    // The playing position moves on every second, as the player's does.
    const auto ticks = time.repeating(1000ms, [&] { position.set(position.value() + 1000); });
    // Two ticks of a second bring the position to 2,000 ms, shown as 0:02.
    time.advance(2000ms);
    ASSERT_EQ(side.groupRows().size(), 1u);
    EXPECT_EQ(side.groupRows()[0]->group().detail, "2 dances \u00b7 0:02 / 6:00");

    side.hide();
    // Both counters are kept: one for working out the contents, one for making rows. While hidden
    // neither may move, not even for work whose result would stay the same.
    const int refreshes = side.refreshes();
    const int builds = side.rowBuilds();
    // Ten more ticks move the position from 2 s to 12 s. The holder goes on without the panel,
    // which is why 0:12 is expected later.
    time.advance(10'000ms);
    EXPECT_EQ(side.refreshes(), refreshes);
    EXPECT_EQ(side.rowBuilds(), builds);

    side.show();
    // Ten missed seconds are caught up in a single refresh, not one for each tick.
    EXPECT_EQ(side.refreshes(), refreshes + 1) << "once, on showing";
    EXPECT_EQ(side.groupRows()[0]->group().detail, "2 dances \u00b7 0:12 / 6:00");
}

TEST_F(QueueWorkspaceTest, TheSidePanelsButtonsCallThePanelsActions)
{
    ASSERT_TRUE(edit([](auto& r) {
        // Forty songs make the list much longer than the window, so that it can be scrolled far
        // away from the playing row.
        r.queue = songs(40);
        r.activeItemId = "q2";
    }));
    open();
    QueueWorkspaceSidePanel* side = sidePanel();
    ASSERT_NE(side, nullptr);
    ASSERT_TRUE(side->isVisible());

    // "Song": the add-song browser.
    click(button(side, Text::queueWorkspaceAddSong()));
    ASSERT_TRUE(waitFor([&] { return window.findChild<QWidget*>(QStringLiteral("librarySourcePicker")) != nullptr; }));
    // The sheet would otherwise stay over the window during the next steps.
    for (ui::ModalOverlay* overlay : window.findChildren<ui::ModalOverlay*>())
        overlay->dismiss();

    // "Play files without saving": the queue's picker (cancelled here).
    click(button(side, Text::queuePlayFilesWithoutSaving()));
    ASSERT_TRUE(waitFor([&] { return picker.requests().size() == 1; }));
    EXPECT_EQ(picker.requests()[0].title, Text::queuePickPlayTitle());
    EXPECT_TRUE(picker.requests()[0].allowMultiple);

    // "Break": a break after the playing entry.
    click(button(side, Text::queueBreak()));
    ASSERT_TRUE(waitFor([&] { return !sent("queue_add_spacer").isEmpty(); }));
    // The break goes after q2, the active entry, and not to the end of the forty songs.
    EXPECT_EQ(sent("queue_add_spacer")[0]["afterItemId"], "q2");

    // "Now playing": back to the playing row, following it again.
    ui::ReorderableList* list = panel->list();
    // Looks the row up by its key at each call, since its place changes with scrolling and its
    // index could change with the queue.
    const auto rowTop = [&] { return list->itemRect(list->indexOfKey(screens::queueRowKey("q2"))).top(); };
    // Measured while the list still follows the playing row, so this is the place it has to return
    // to.
    const double followed = rowTop();
    QWidget* viewport = list->viewport();
    const QPointF at = QRectF(viewport->rect()).center();
    // Six wheel steps of 120 downwards, sent straight to the viewport as a user's wheel would
    // arrive. Scrolling by hand is what ends the following.
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -720), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    ASSERT_FALSE(panel->follow());
    // Motion is not reduced in this fixture, so scrolling takes virtual time. Events are handled
    // afterwards so that the new layout can be measured.
    time.advance(1s);
    QCoreApplication::processEvents();
    // Makes sure that the row really moved away. Without that, the check at the end would pass
    // even if the button did nothing.
    ASSERT_LT(rowTop(), followed - 100);
    click(button(side, Text::queueNowPlaying()));
    EXPECT_TRUE(panel->follow());
    QCoreApplication::processEvents();
    time.advance(2s);
    QCoreApplication::processEvents();
    // One pixel of tolerance, since the position is a fraction.
    EXPECT_NEAR(rowTop(), followed, 1);
}

TEST_F(QueueWorkspaceTest, TheSummaryBarCountsTheQueueAndLeadsBackToTheConsole)
{
    ASSERT_TRUE(edit([](auto& r) { r.queue = standardFinal(); }));
    int closes = 0;
    open({.workspaceMode = true, .onCloseWorkspace = [&] { ++closes; }});
    QueueWorkspaceSummaryBar* bar = summaryBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(panel->header()->summaryBar(), bar);
    QStringList labels;
    for (const auto* metric : bar->metrics())
        labels << metric->label();
    // The total is 2 × 225 s for the heat, 201 s for the loose song, 0 for the clap break and 3 ×
    // 180 s for the last songs: 1,191 s, or 19:51.
    EXPECT_EQ(labels, (QStringList{"8 songs", "3 breaks", "3 rounds", "1 heat", "19:51"}));
    QAbstractButton* close = button(bar, Text::queueWorkspaceClose());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), Text::queueWorkspaceClose());
    click(close);
    EXPECT_EQ(closes, 1);

    // The pills follow the room: one song, no break.
    ASSERT_TRUE(edit([](auto& r) { r.queue = {song(1)}; }));
    labels.clear();
    for (const auto* metric : bar->metrics())
        labels << metric->label();
    // Songs and breaks are always counted, even at 0, while the pills for rounds and heats go away
    // when there are none.
    EXPECT_EQ(labels, (QStringList{"1 song", "0 breaks", "3:00"}));
    // Deleted at once, so that the window holds a single panel and the lookups below cannot find
    // parts of the old one.
    delete panel.data();

    // Without a close action there is no button; outside workspace mode no bar and no side panel.
    open({.workspaceMode = true});
    ASSERT_NE(summaryBar(), nullptr);
    EXPECT_EQ(summaryBar()->closeButton(), nullptr);
    delete panel.data();
    // Fields left at their defaults mean no workspace mode.
    open({});
    EXPECT_EQ(summaryBar(), nullptr);
    EXPECT_EQ(sidePanel(), nullptr);
    delete panel.data();

    // The side panel shows from a queue area 1040 px wide.
    for (const auto& [width, shown] : {std::pair{1039, false}, std::pair{1040, true}}) {
        SCOPED_TRACE(width);
        // Resized before opening, so the panel is laid out for this width from the start.
        window.resize(width, 800);
        open();
        // The rule goes by the width of the queue area, not of the window. This makes sure the two
        // are equal here, so that 1039 and 1040 really test the limit.
        ASSERT_EQ(panel->list()->parentWidget()->width(), width);
        // The side panel exists at both widths. Below the limit it is only hidden.
        ASSERT_NE(sidePanel(), nullptr);
        EXPECT_EQ(sidePanel()->isVisible(), shown);
        delete panel.data();
    }
}

TEST_F(QueueWorkspaceTest, TheSidePanelPaintsItsOwnGroundAfterAResize)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = standardFinal();
        r.activeItemId = "h01";
    }));
    // The colours compared below come from the theme, so it has to be applied before the panel is
    // built and painted.
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    window.resize(1600, 1000);
    open({.workspaceMode = true, .onCloseWorkspace = [] {}});
    QCoreApplication::processEvents();
    // Narrowed as a user drags the window: the panel at its new place shows nothing of the rows.
    for (const QSize size : {QSize(1400, 900), QSize(1280, 800)}) {
        window.resize(size);
        QCoreApplication::processEvents();
    }
    QWidget* side = panel->slot(screens::QueuePanelSlot::sidePanel);
    ASSERT_TRUE(side->isVisible());
    // Takes the whole window, since a grab of the side panel alone would leave out rows painted
    // underneath it.
    const QImage picture = window.grab().toImage();
    // The side panel's place in window coordinates, used below directly as pixels of the picture.
    // That fits at a device pixel ratio of 1.
    const QRect box(side->mapTo(&window, QPoint(0, 0)), side->size());
    const QColor ground = QColor::fromRgba(ui::themeOf(side).colors.surfaceContainerLow);
    // A strip down the panel's left inner edge, inside its border and rounded corners, holds only
    // the panel's ground.
    int off = 0;
    // Starts and stops 20 px from the ends to stay clear of the corners, and looks at every fourth
    // pixel, which is close enough to meet any line of text or row edge.
    for (int y = box.top() + 20; y < box.bottom() - 20; y += 4) {
        const QColor at = picture.pixelColor(box.left() + 4, y);
        // Adds up the differences of the three channels and allows 6 in all for rounding while
        // painting: 2 in each channel still passes, 3 in each, 9 in all, does not.
        if (std::abs(at.red() - ground.red()) + std::abs(at.green() - ground.green()) + std::abs(at.blue() - ground.blue()) > 6)
            ++off;
    }
    EXPECT_EQ(off, 0);
    png(window, QStringLiteral("queue-workspace-resized-1280x800.png"));
}

TEST_F(QueueWorkspaceTest, PicturesOfTheWorkspace)
{
    ASSERT_TRUE(edit([](auto& r) {
        r.queue = standardFinal();
        r.activeItemId = "h01";
    }));
    ui::applyAppTheme(*qApp, ui::buildAppTheme(ui::kBrandSeed), 1.0);
    // The first two widths are below 1040 and show no side panel. At 1280 it is 330 wide, at 1600
    // it is 380.
    const std::pair<const char*, QSize> sizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    for (const auto& [name, size] : sizes) {
        window.resize(size);
        open({.workspaceMode = true, .onCloseWorkspace = [] {}});
        QCoreApplication::processEvents();
        png(window, QStringLiteral("queue-workspace-%1.png").arg(QLatin1String(name)));
        // Each size gets a panel built anew, so no picture depends on the size before it.
        delete panel.data();
    }

    // The bar on its own at a narrow width: the pills wrap onto a second line.
    QueueWorkspaceSummaryBar bar(device->room, [] {});
    // A QWidget subclass paints a style sheet's background only with this attribute. Without it
    // the bar's picture would lack its ground.
    bar.setAttribute(Qt::WA_StyledBackground);
    // The height for a width is -1 for a widget whose height does not depend on its width. In that
    // case the size hint is used.
    bar.resize(520, bar.heightForWidth(520) > 0 ? bar.heightForWidth(520) : bar.sizeHint().height());
    bar.show();
    QCoreApplication::processEvents();
    const auto metrics = bar.metrics();
    // The same five pills as in the test of the counts. This also keeps front and back below
    // valid.
    ASSERT_EQ(metrics.size(), 5u);
    // The last pill lies lower than the first, which is only possible once the row has wrapped.
    EXPECT_GT(metrics.back()->geometry().top(), metrics.front()->geometry().top());
    png(bar, QStringLiteral("queue-workspace-summary-narrow.png"));
}

TEST_F(QueueWorkspaceTest, PlayFilesWithoutSavingSendsWhatWasPickedInTheRealDialog)
{
    ui::DialogFilePicker dialogs;
    // Has to come before open(), which hands the picker to the panel.
    filePicker = &dialogs;
    ASSERT_TRUE(edit([](auto& r) { r.queue = songs(3); }));
    open();
    QTemporaryDir dir;
    QFile picked(dir.filePath(QStringLiteral("Once.mp3")));
    ASSERT_TRUE(picked.open(QIODevice::WriteOnly));
    picked.write(test::fakeAudio("once"));
    // Closing writes the buffered bytes to the disk. The upload opens the file by its path and
    // would otherwise find it empty or cut short.
    picked.close();

    click(button(sidePanel(), Text::queuePlayFilesWithoutSaving()));
    ASSERT_TRUE(waitFor([] { return test::shownFileDialog() != nullptr; }));
    EXPECT_EQ(test::shownFileDialog()->windowTitle(), Text::queuePickPlayTitle());
    ASSERT_TRUE(test::acceptFileDialog(test::shownFileDialog(), picked.fileName()));
    // Waits for exactly one upload for the one file picked.
    ASSERT_TRUE(waitFor([&] { return http.requestsTo("POST", "/api/queue-upload").size() == 1; }));
    const test::PeerHttpRequest sent = http.requestsTo("POST", "/api/queue-upload").first();
    // Searches all parts of the request, since the file's place among the other form fields is not
    // fixed. Both the field's name and the file's name must match.
    const bool carriesTheFile = std::any_of(sent.parts.begin(), sent.parts.end(), [](const test::PeerMultipartPart& part) {
        return part.name == QLatin1String("file") && part.fileName == QStringLiteral("Once.mp3");
    });
    EXPECT_TRUE(carriesTheFile);
    // Accepting the files must also have closed the dialog.
    EXPECT_EQ(test::shownFileDialog(), nullptr);
}

} // namespace
} // namespace fc
