// The library source picker over a library and playlists built by the test peer's library model: one
// case per configuration the app opens it with, where it opens for an initial pick, the search, what
// picks return and record as recent, folder counts made only for rows on screen, the sheet's height
// rules, the break music choice (ids to a choice, picks to a choice, the card's lines, the same-song
// switch) and the random song button. Renders the picker and the filler cards at each window size.
#include "ui/components/app_segmented_choice.h"
#include "ui/library/random_song_button.h"
#include "ui/library/recent_folders_strip.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"
#include "ui/pickers/library_source_picker.h"
#include "ui/pickers/picker_browser.h"
#include "ui/pickers/picker_list.h"
#include "ui/pickers/sheet_extent.h"
#include "ui/plan/filler_pick.h"
#include "ui/theme/app_style.h"
#include "ui/theme/app_theme.h"

#include "peer/models/library_model.h"
#include "recording_secure_store.h"
#include "test_support.h"
#include "widget_events.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace library_source_picker_test { // a batched build compiles this file with others

using namespace fc;
using namespace fc::ui;

namespace {

template <class T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
};

template <class T>
void collect(QCoro::Task<std::optional<T>>&& task, Outcome<T>& out)
{
    task.then([&out](std::optional<T> value) {
        out.value = std::move(value);
        out.done = true;
    });
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One shown row of the picker's list: its kind, title and second line.
struct Row {
    PickerEntryKind kind;
    QString title;
    QString subtitle;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << int(row.kind) << " '" << row.title.toStdString() << "' '" << row.subtitle.toStdString() << "'";
}

// Ada's library: "Waltz" holds "Moon River" (uploaded, by Andy Williams), a streaming waltz and the
// folder "Slow" with three uploaded songs; "Tango" holds one streaming song; two uploaded songs are
// in no folder. Her playlists: a mixed one, an empty one, one of two uploads and one of one upload.
class PickerTest : public ::testing::Test {
protected:
    PickerTest()
    {
        applyAppTheme(*qApp, buildAppTheme(kBrandSeed), 1.0);
        waltz = model.addFolder("ada", "Waltz");
        slow = model.addFolder("ada", "Slow", waltz);
        tango = model.addFolder("ada", "Tango");
        moonRiver = model.addTrack("ada", "Moon River", waltz);
        model.patchTrack("ada", moonRiver, {{"artist", "Andy Williams"}});
        const std::string streamWaltz = model.addTrack("ada", "Stream Waltz", waltz);
        makeStreaming(streamWaltz);
        for (const char* title : {"Slow one", "Slow two", "Slow three"})
            model.addTrack("ada", title, slow);
        cabeza = model.addTrack("ada", "Por Una Cabeza", tango);
        makeStreaming(cabeza);
        zebra = model.addTrack("ada", "Zebra");
        model.addTrack("ada", "apple pie");

        const std::string mixed = model.addPlaylist("ada", "Mixed");
        model.addPlaylistItem("ada", mixed, zebra);
        model.addPlaylistItem("ada", mixed, cabeza);
        model.addPlaylist("ada", "Empty");
        uploadsList = model.addPlaylist("ada", "Uploads");
        model.addPlaylistItem("ada", uploadsList, zebra);
        model.addPlaylistItem("ada", uploadsList, moonRiver);
        const std::string one = model.addPlaylist("ada", "One");
        model.addPlaylistItem("ada", one, zebra);
        sync();

        window.resize(800, 1000);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    // A sheet still open completes when its window goes; it must not write into a torn-down fixture.
    ~PickerTest() override { closeAll(); }

    void makeStreaming(const std::string& id)
    {
        model.patchTrack("ada", id, {{"source", "spotify"}, {"spotifyUri", "spotify:track:" + id}});
    }

    // The holders take what the peer's model holds now.
    void sync()
    {
        library.set(std::make_shared<const protocol::Library>(protocol::Library::fromJson(model.library("ada"))));
        protocol::PtrList<protocol::Playlist> lists;
        for (const auto& json : model.playlists("ada"))
            lists.push_back(std::make_shared<const protocol::Playlist>(protocol::Playlist::fromJson(json)));
        playlists.set(std::move(lists));
    }

    LibrarySourcePickerInputs inputs() { return {library, playlists, recent, connection}; }

    void open(LibrarySourcePickerConfig config, std::optional<LibrarySourcePick> initial = {})
    {
        closeAll();
        outcome = {};
        collect(showLibrarySourcePicker(&window, inputs(), std::move(config), std::move(initial)), outcome);
        settle();
    }

    // Dismisses whatever sheet is still open, so the next one is the only one.
    void closeAll()
    {
        for (ModalOverlay* overlay : window.findChildren<ModalOverlay*>())
            overlay->dismiss();
        settle();
    }

    QWidget* sheet() const { return window.findChild<QWidget*>(QStringLiteral("librarySourcePicker")); }
    PickerListView* list() const { return sheet()->findChild<PickerListView*>(QStringLiteral("pickerList")); }
    QLineEdit* search() const { return sheet()->findChild<QLineEdit*>(QStringLiteral("pickerSearch")); }
    AppSegmentedChoice* modeSwitch() const { return sheet()->findChild<AppSegmentedChoice*>(QStringLiteral("pickerMode")); }

    std::vector<Row> rows(PickerListView* view = nullptr) const
    {
        PickerListModel* m = (view ? view : list())->pickerModel();
        std::vector<Row> out;
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex index = m->index(i);
            out.push_back({PickerEntryKind(index.data(PickerListModel::KindRole).toInt()), index.data().toString(),
                           index.data(PickerListModel::SubtitleRole).toString()});
        }
        return out;
    }

    int rowOf(const QString& title, PickerListView* view = nullptr) const
    {
        const std::vector<Row> shown = rows(view);
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].title == title)
                return int(i);
        return -1;
    }

    void choose(const QString& title, PickerListView* view = nullptr)
    {
        PickerListView* target = view ? view : list();
        const int row = rowOf(title, target);
        ASSERT_GE(row, 0) << title.toStdString();
        emit target->chosen(row);
        settle();
    }

    void type(const QString& text)
    {
        search()->setFocus();
        QTest::keyClicks(search(), text);
        settle();
    }

    std::vector<RecentFolder> recents() const { return recent.value(); }

    QWidget window;
    test::PeerHttpServer http;
    test::PeerLibraryModel model{http};
    LibraryNotifier library;
    PlaylistsNotifier playlists;
    test::RecordingSecureStore store;
    RecentFoldersNotifier recent{store};
    SettableHolder<ConnectionState> connection{ConnectionState(ConnectionState::Fields{
        .status = Status::ready, .user = std::make_shared<protocol::User>(protocol::User::Fields{.id = "ada", .displayName = "Ada"})})};
    std::string waltz, slow, tango, moonRiver, cabeza, zebra, uploadsList;
    Outcome<LibrarySourcePick> outcome;
};

using K = PickerEntryKind;

} // namespace

TEST_F(PickerTest, EachConfigurationShowsItsRowsAtTheTopLevel)
{
    const Row foldersHeader{K::sectionHeader, "FOLDERS", ""};
    const Row songsHeader{K::sectionHeader, "SONGS", ""};
    const Row apple{K::song, "apple pie", ""};
    const Row zebraRow{K::song, "Zebra", ""};
    struct Case {
        const char* name;
        LibrarySourcePickerConfig config;
        bool noneRow;
        bool modeSwitch;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"round slot", LibrarySourcePickerConfig::roundSlotSource(), false, true,
         {{K::folderCta, "Random from Library", "Picks a fresh song each play \u00b7 6 available (incl. subfolders)"},
          foldersHeader, {K::folder, "Tango", "0 songs"}, {K::folder, "Waltz", "4 songs"}, songsHeader, apple, zebraRow}},
        {"preset match", LibrarySourcePickerConfig::presetMatch("Waltz"), false, true,
         {{K::folderCta, "Random from Library", ""}, foldersHeader, {K::folder, "Tango", ""}, {K::folder, "Waltz", ""}}},
        {"social dance", LibrarySourcePickerConfig::socialDanceSource(), false, true,
         {{K::folderCta, "Random from Library", ""}, foldersHeader, {K::folder, "Tango", ""}, {K::folder, "Waltz", ""}}},
        // Break music never offers the whole library and lists uploaded songs only.
        {"filler", LibrarySourcePickerConfig::breakMusic(), true, true,
         {foldersHeader, {K::folder, "Tango", "0 songs"}, {K::folder, "Waltz", "4 songs"}, songsHeader, apple, zebraRow}},
        {"add a song", LibrarySourcePickerConfig::queueAddSong(), false, true,
         {{K::folderCta, "Random from Library", "Picks a fresh song each play \u00b7 8 available (incl. subfolders)"},
          foldersHeader, {K::folder, "Tango", "1 song"}, {K::folder, "Waltz", "5 songs"}, songsHeader, apple, zebraRow}},
        {"move a folder", LibrarySourcePickerConfig::libraryMove(waltz), false, false,
         {{K::folderCta, "Move to Library", ""}, foldersHeader, {K::folder, "Tango", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.config);
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("pickerTitle"))->text(), c.config.title);
        const auto* none = sheet()->findChild<QAbstractButton*>(QStringLiteral("pickerNoneRow"));
        EXPECT_EQ(none != nullptr, c.noneRow);
        if (none) {
            EXPECT_EQ(none->text(), "Silence");
        }
        EXPECT_EQ(modeSwitch() != nullptr, c.modeSwitch);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(search()->placeholderText(), "Search in Library\u2026");
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(outcome.done);
        EXPECT_FALSE(outcome.value); // dismissed: nothing
    }
}

TEST_F(PickerTest, FolderLevelsCountSubfoldersAndSearchOnlyTheFolderShown)
{
    open(LibrarySourcePickerConfig::roundSlotSource());
    choose("Waltz");
    EXPECT_EQ(search()->placeholderText(), "Search in Waltz\u2026");
    EXPECT_EQ(rows(), (std::vector<Row>{{K::folderCta, "Random from Waltz", "Picks a fresh song each play \u00b7 4 available (incl. subfolders)"},
                                        {K::sectionHeader, "FOLDERS", ""},
                                        {K::folder, "Slow", "3 songs"},
                                        {K::sectionHeader, "SONGS", ""},
                                        {K::song, "Moon River", "Andy Williams"},
                                        {K::song, "Stream Waltz", ""}}));
    // The artist in any case finds the song; songs of subfolders are not searched.
    type("WILLIAMS");
    EXPECT_EQ(search()->text(), "WILLIAMS");
    EXPECT_EQ(rows(), (std::vector<Row>{{K::folderCta, "Random from Waltz", "Picks a fresh song each play \u00b7 4 available (incl. subfolders)"},
                                        {K::sectionHeader, "SONGS", ""},
                                        {K::song, "Moon River", "Andy Williams"}}));
    search()->clear();
    type("three");
    EXPECT_EQ(rows().back(), (Row{K::emptyHint, "Nothing here matches \"three\".", ""}));
    // Opening a folder clears the search; a folder holding only a subfolder offers all its songs.
    search()->clear();
    type("SLOW");
    choose("Slow");
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_EQ(rows().front(), (Row{K::folderCta, "Random from Slow", "Picks a fresh song each play \u00b7 3 available (incl. subfolders)"}));
    // The breadcrumb leads back: Library › Waltz › Slow, the last one not a button.
    QList<QAbstractButton*> crumbs = sheet()->findChildren<QAbstractButton*>(QStringLiteral("pickerCrumb"));
    ASSERT_EQ(crumbs.size(), 2);
    EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("pickerCrumbHere"))->text(), "Slow");
    crumbs.front()->click();
    settle();
    EXPECT_EQ(search()->placeholderText(), "Search in Library\u2026");

    // Uploads only: a folder of streaming songs counts nothing and says so.
    open(LibrarySourcePickerConfig::breakMusic());
    choose("Tango");
    EXPECT_EQ(rows().front(), (Row{K::folderCta, "Random from Tango", "No uploaded songs here yet \u2014 skipped at play time"}));
}

// The keyboard's focus rests on the list's first row that can be chosen: as the sheet opens, and
// after a folder opens however it was opened (its row clicked, Return on it, a screen reader's
// press, a crumb), where the overlay itself, nameless, held it.
TEST_F(PickerTest, TheFocusRestsOnTheFirstRowAsTheSheetOpensAndAfterAFolderOpens)
{
    const auto focusedRow = [&]() -> std::string {
        if (QWidget* focused = QApplication::focusWidget(); focused != list())
            return std::string("<not the list: ") + (focused ? focused->metaObject()->className() : "none") + ">";
        return list()->currentIndex().data().toString().toStdString();
    };
    enum class Way { click, key, press };
    for (const Way way : {Way::click, Way::key, Way::press}) {
        SCOPED_TRACE(int(way));
        open(LibrarySourcePickerConfig::roundSlotSource());
        EXPECT_EQ(focusedRow(), "Random from Library");
        const QModelIndex waltzRow = list()->pickerModel()->index(rowOf("Waltz"));
        switch (way) {
        case Way::click:
            list()->scrollTo(waltzRow);
            QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(waltzRow).center());
            break;
        case Way::key:
            list()->setCurrentIndex(waltzRow);
            QTest::keyClick(list(), Qt::Key_Return);
            break;
        case Way::press: {
            search()->setFocus(); // an assistive press moves no focus of its own
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list())->child(waltzRow.row());
            ASSERT_TRUE(row && row->actionInterface());
            row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        }
        settle();
        EXPECT_EQ(search()->placeholderText(), "Search in Waltz\u2026");
        EXPECT_EQ(focusedRow(), "Random from Waltz");
    }
    // Back up by a crumb, which goes with the folder left.
    choose("Slow");
    sheet()->findChildren<QAbstractButton*>(QStringLiteral("pickerCrumb")).back()->click();
    settle();
    EXPECT_EQ(focusedRow(), "Random from Waltz");
}

TEST_F(PickerTest, ADeepPathKeepsThePlaceShownInViewAndAVerticalWheelScrollsItsCrumbs)
{
    // Five levels of long names below Slow: far wider than a phone's sheet.
    std::string parent = slow;
    std::vector<QString> names;
    std::vector<std::string> ids;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "A rather long folder name, level " + std::to_string(i);
        parent = model.addFolder("ada", name, parent);
        names.push_back(QString::fromStdString(name));
        ids.push_back(parent);
    }
    sync();
    window.resize(390, 844);
    open(LibrarySourcePickerConfig::roundSlotSource());
    choose("Waltz");
    choose("Slow");
    for (const QString& name : names)
        choose(name);
    auto* here = sheet()->findChild<QLabel*>(QStringLiteral("pickerCrumbHere"));
    ASSERT_EQ(here->text(), names.back());
    QScrollArea* crumbs = test::scrollAreaOf(here);
    ASSERT_NE(crumbs, nullptr);
    QScrollBar* across = crumbs->horizontalScrollBar();
    ASSERT_GT(across->maximum(), 0) << "the path is wider than the sheet";
    const QRect shown = QRect(here->mapTo(crumbs->viewport(), QPoint()), here->size());
    EXPECT_TRUE(crumbs->viewport()->rect().contains(shown)) << "the place shown is in view";

    // A mouse's vertical wheel walks the path back towards "Library", and on again.
    const int end = across->value();
    test::wheelNotches(crumbs->viewport(), 1);
    settle();
    EXPECT_LT(across->value(), end);
    test::wheelNotches(crumbs->viewport(), -1);
    settle();
    EXPECT_EQ(across->value(), end);

    // The recent folders strip scrolls the same way once it holds more than it shows.
    for (const std::string& id : ids)
        recent.record(id, "ada");
    open(LibrarySourcePickerConfig::roundSlotSource());
    auto* strip = sheet()->findChild<RecentFoldersStrip*>();
    ASSERT_NE(strip, nullptr);
    auto* chips = strip->findChild<QScrollArea*>();
    ASSERT_NE(chips, nullptr);
    ASSERT_GT(chips->horizontalScrollBar()->maximum(), 0) << "five chips are wider than a phone's sheet";
    test::wheelNotches(chips->viewport(), -1);
    settle();
    EXPECT_GT(chips->horizontalScrollBar()->value(), 0);
}

TEST_F(PickerTest, OpensWhereTheInitialPickSaysAndTheSearchStoresLowerCase)
{
    const auto waltzSong = library.value()->tracks()[0]; // Moon River, in Waltz
    ASSERT_EQ(waltzSong->title(), "Moon River");
    const auto zebraSong = *std::find_if(library.value()->tracks().begin(), library.value()->tracks().end(),
                                         [](const auto& t) { return t->title() == "Zebra"; });
    const auto playlist = playlists.list()[2];
    struct Case {
        const char* name;
        LibrarySourcePickerConfig config;
        std::optional<LibrarySourcePick> initial;
        bool playlistMode;
        std::optional<std::string> scope;
    };
    LibrarySourcePickerConfig noPlaylists = LibrarySourcePickerConfig::roundSlotSource();
    noPlaylists.allowPlaylists = false;
    const Case cases[] = {
        {"playlist", LibrarySourcePickerConfig::roundSlotSource(), LibrarySourcePickPlaylist{playlist}, true, std::nullopt},
        {"playlist without playlists", noPlaylists, LibrarySourcePickPlaylist{playlist}, false, std::nullopt},
        {"whole library", noPlaylists, LibrarySourcePickFolder{std::nullopt, "Library"}, false, std::nullopt},
        {"folder", noPlaylists, LibrarySourcePickFolder{slow, ""}, false, slow},
        {"song in a folder", noPlaylists, LibrarySourcePickTrack{waltzSong}, false, waltz},
        {"song at the top", noPlaylists, LibrarySourcePickTrack{zebraSong}, false, std::nullopt},
        {"nothing", noPlaylists, std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PickerOpening opening = pickerOpeningFor(c.config, c.initial);
        EXPECT_EQ(opening.playlistMode, c.playlistMode);
        EXPECT_EQ(opening.scope, c.scope);
    }

    open(LibrarySourcePickerConfig::roundSlotSource(), LibrarySourcePickPlaylist{playlist});
    EXPECT_EQ(modeSwitch()->selected().toInt(), 1);
    EXPECT_FALSE(search()->isVisible());
    modeSwitch()->segment(0)->click();
    settle();
    type("WaLtz");
    EXPECT_EQ(rows(), (std::vector<Row>{{K::folderCta, "Random from Library", "Picks a fresh song each play \u00b7 6 available (incl. subfolders)"},
                                        {K::sectionHeader, "FOLDERS", ""},
                                        {K::folder, "Waltz", "4 songs"}}));
    // A switch of tab and back shows an empty field.
    modeSwitch()->segment(1)->click();
    settle();
    modeSwitch()->segment(0)->click();
    settle();
    EXPECT_TRUE(search()->text().isEmpty());
    EXPECT_EQ(rows().size(), 7u);
}

TEST_F(PickerTest, PlaylistTabKeepsOnlyUploadPlaylistsForFillerAndCountsItems)
{
    open(LibrarySourcePickerConfig::breakMusic());
    modeSwitch()->segment(1)->click();
    settle();
    auto* lists = sheet()->findChild<PickerListView*>(QStringLiteral("pickerPlaylists"));
    EXPECT_EQ(rows(lists), (std::vector<Row>{{K::playlist, "Uploads", "2 songs"}, {K::playlist, "One", "1 song"}}));
    choose("One", lists);
    ASSERT_TRUE(outcome.done && outcome.value);
    EXPECT_EQ(std::get<LibrarySourcePickPlaylist>(*outcome.value).playlist, playlists.list()[3]); // the holder's record
    EXPECT_TRUE(recents().empty()); // playlists are not recent folders

    open(LibrarySourcePickerConfig::queueAddSong());
    modeSwitch()->segment(1)->click();
    settle();
    lists = sheet()->findChild<PickerListView*>(QStringLiteral("pickerPlaylists"));
    EXPECT_EQ(rows(lists), (std::vector<Row>{{K::playlist, "Mixed", "2 songs"},
                                             {K::playlist, "Empty", "0 songs"},
                                             {K::playlist, "Uploads", "2 songs"},
                                             {K::playlist, "One", "1 song"}}));

    // Without playlists of uploads only, the hint says how to make one.
    playlists.set({playlists.list()[0], playlists.list()[1]});
    open(LibrarySourcePickerConfig::breakMusic());
    modeSwitch()->segment(1)->click();
    settle();
    EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("pickerEmptyHint"))->text(),
              "No playlists hold only uploaded songs. Build one from songs in your library to use it as filler.");
}

TEST_F(PickerTest, PicksReturnTheHoldersRecordsAndRecordFoldersAsRecent)
{
    // A song in Waltz: (ada, Waltz) goes first in the recent folders.
    open(LibrarySourcePickerConfig::roundSlotSource());
    choose("Waltz");
    choose("Moon River");
    ASSERT_TRUE(outcome.done && outcome.value);
    EXPECT_EQ(std::get<LibrarySourcePickTrack>(*outcome.value).track, library.value()->tracks()[0]);
    ASSERT_FALSE(recents().empty());
    EXPECT_EQ(recents().front(), (RecentFolder{"ada", waltz}));

    // The pick-this-folder row of Slow: the folder, named, recorded first.
    open(LibrarySourcePickerConfig::roundSlotSource(), LibrarySourcePickFolder{slow, ""});
    choose("Random from Slow");
    ASSERT_TRUE(outcome.value);
    const auto& folder = std::get<LibrarySourcePickFolder>(*outcome.value);
    EXPECT_EQ(folder.id, slow);
    EXPECT_EQ(folder.name, "Slow");
    EXPECT_EQ(recents().front(), (RecentFolder{"ada", slow}));

    // The whole library answers (none, "Library") and records nothing.
    const auto before = recents();
    open(LibrarySourcePickerConfig::queueAddSong());
    choose("Random from Library");
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(std::get<LibrarySourcePickFolder>(*outcome.value).id, std::nullopt);
    EXPECT_EQ(std::get<LibrarySourcePickFolder>(*outcome.value).name, "Library");
    EXPECT_EQ(recents(), before);

    // The recent strip leads to Slow and Waltz; moving Waltz hides both (a subtree) from rows and strip.
    open(LibrarySourcePickerConfig::roundSlotSource());
    auto* strip = sheet()->findChild<RecentFoldersStrip*>();
    ASSERT_TRUE(strip && strip->isVisible());
    EXPECT_EQ(strip->findChildren<QWidget*>(QStringLiteral("recentFolderChip")).size(), 2);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.findChild<ModalOverlay*>(), &escape);
    settle();
    open(LibrarySourcePickerConfig::libraryMove(waltz));
    EXPECT_FALSE(sheet()->findChild<RecentFoldersStrip*>()->isVisible());
    EXPECT_EQ(rowOf("Waltz"), -1);

    // The none row closes with nothing chosen.
    open(LibrarySourcePickerConfig::breakMusic());
    sheet()->findChild<QAbstractButton*>(QStringLiteral("pickerNoneRow"))->click();
    settle();
    ASSERT_TRUE(outcome.value);
    EXPECT_TRUE(std::holds_alternative<LibrarySourcePickNone>(*outcome.value));
}

TEST_F(PickerTest, ALibraryUpdateRedrawsTheOpenSheetAndFolderCountsWaitForTheirRows)
{
    // 400 folders at the top level: only the rows on screen are ever counted.
    for (int i = 0; i < 400; ++i)
        model.addFolder("ada", "Folder " + std::to_string(1000 + i));
    sync();
    open(LibrarySourcePickerConfig::roundSlotSource());
    list()->viewport()->repaint();
    const int counted = list()->pickerModel()->resolvedSubtitles();
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, 40);

    model.addFolder("ada", "Aaa new");
    sync();
    settle();
    EXPECT_GE(rowOf("Aaa new"), 0);
}

TEST_F(PickerTest, ALargeLibrarysNewValueIsListedOffTheWindowThreadAsItWouldBeAtOnce)
{
    // 4,000 songs beside Ada's library: a new value of it is listed on a worker.
    for (int i = 0; i < 4000; ++i)
        model.addTrack("ada", "Song " + std::to_string(i), i % 2 ? std::optional(slow) : std::nullopt);
    sync();
    open(LibrarySourcePickerConfig::roundSlotSource());
    ASSERT_GE(rowOf(QStringLiteral("Tango")), 0);

    model.patchFolder("ada", tango, {{"name", "Milonga"}});
    sync();
    EXPECT_GE(rowOf(QStringLiteral("Tango")), 0) << "the shown value stays while the new one is listed";
    EXPECT_LT(rowOf(QStringLiteral("Milonga")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowOf(QStringLiteral("Milonga")) >= 0; }, 5000));
    EXPECT_LT(rowOf(QStringLiteral("Tango")), 0);
    list()->viewport()->repaint(); // the folder rows drawn count their songs
    const std::vector<Row> listed = rows();

    // The same value listed at once, as opening the top level again lists it.
    sheet()->findChild<PickerBrowser*>()->browse(std::nullopt, QString());
    list()->viewport()->repaint();
    EXPECT_EQ(rows(), listed);
}

TEST(LibraryPickerRecentFolders, OnlyTheOwnersExistingFoldersOtherThanTheOneShown)
{
    const auto folder = [](const char* id, std::optional<std::string> parent) {
        return std::make_shared<protocol::Folder>(protocol::Folder::Fields{.id = id, .userId = "ada", .parentId = std::move(parent), .name = id});
    };
    RecentFoldersStripConfig config;
    config.ownerId = "ada";
    config.folders = {folder("a", std::nullopt), folder("b", "a"), folder("c", std::nullopt), folder("x", std::nullopt)};
    config.currentFolderId = "c";
    config.excludedFolderIds = {"x"};
    const std::vector<RecentFolder> recent{{"ada", "gone"}, {"bob", "a"}, {"ada", "c"}, {"ada", "b"}, {"ada", "x"}, {"ada", "a"}};
    std::vector<std::string> shown;
    for (const auto* f : recentFoldersToShow(recent, config))
        shown.push_back(f->id());
    EXPECT_EQ(shown, (std::vector<std::string>{"b", "a"}));
    config.ownerId.reset();
    EXPECT_TRUE(recentFoldersToShow(recent, config).empty());
}

TEST(LibraryPickerSheetExtent, TheSheetTakesTheMovementFirst)
{
    // Opens at 70 %, drags between 40 % and 95 % of a 1000 px window.
    SheetExtent extent(0.70, 0.40, 0.95);
    EXPECT_NEAR(extent.scrollList(100, 1000, true), 0, 1e-9); // grows to 80 %
    EXPECT_NEAR(extent.fraction(), 0.80, 1e-9);
    EXPECT_NEAR(extent.scrollList(300, 1000, true), 150, 1e-9); // 150 px to 95 %, the rest scrolls
    EXPECT_NEAR(extent.fraction(), 0.95, 1e-9);
    EXPECT_DOUBLE_EQ(extent.scrollList(-200, 1000, false), -200); // back up the list: the list moves
    EXPECT_NEAR(extent.scrollList(-700, 1000, true), -150, 1e-9); // at its top the sheet shrinks to 40 %
    EXPECT_NEAR(extent.fraction(), 0.40, 1e-9);
    extent.dragHandle(-5000, 1000);
    EXPECT_NEAR(extent.fraction(), 0.95, 1e-9);
}

TEST(LibraryPickerSheetExtent, TheHeightFollowsTheContentWithinTheBoundsAndTheWindow)
{
    struct Case {
        const char* name;
        double wanted, least, window;
        double height;
    };
    // Opens at 70 % between 40 % and 95 %.
    const Case cases[] = {
        {"a long list: the chosen 70 %", 3000, 300, 1000, 700},
        {"a short list: as tall as it", 500, 300, 1000, 500},
        {"a list shorter than 40 %: as tall as it", 320, 300, 1000, 320},
        {"content that needs more than 40 % of a short window", 3000, 400, 480, 400},
        {"content that needs more than the window: the window", 3000, 600, 480, 480},
        {"nothing to show", 0, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetExtent extent(0.70, 0.40, 0.95);
        extent.setContent(c.wanted, c.least);
        EXPECT_DOUBLE_EQ(extent.height(c.window), c.height);
    }

    // A drag moves the height shown: from a short list's 500 px down at once, up no further than it.
    SheetExtent extent(0.70, 0.40, 0.95);
    extent.setContent(500, 300);
    EXPECT_DOUBLE_EQ(extent.dragHandle(-100, 1000), 0);
    EXPECT_DOUBLE_EQ(extent.height(1000), 500);
    EXPECT_DOUBLE_EQ(extent.dragHandle(50, 1000), 50);
    EXPECT_DOUBLE_EQ(extent.height(1000), 450);
    EXPECT_DOUBLE_EQ(extent.dragHandle(500, 1000), 50) << "stops at the least the content needs";
    EXPECT_DOUBLE_EQ(extent.height(1000), 400);
    EXPECT_DOUBLE_EQ(extent.scrollList(80, 1000, true), 0) << "the sheet grows first, up to its content";
    EXPECT_DOUBLE_EQ(extent.height(1000), 480);
    EXPECT_DOUBLE_EQ(extent.scrollList(80, 1000, true), 60);
    // The list fills: the sheet grows to the height last chosen.
    extent.setContent(3000, 300);
    EXPECT_DOUBLE_EQ(extent.height(1000), 500);
}

// ---- break music --------------------------------------------------------------------------------

TEST_F(PickerTest, StoredIdsResolveToTheFirstKindThatStillExists)
{
    const std::string deleted = "t-deleted";
    struct Case {
        const char* name;
        std::optional<std::string> folder, playlist, track;
        const char* expected; // "track:<title>", "playlist:<name>", "folder:<name>" or "none"
    };
    const Case cases[] = {
        {"song and folder", waltz, std::nullopt, moonRiver, "track:Moon River"},
        {"deleted song, folder", waltz, std::nullopt, deleted, "folder:Waltz"},
        {"streaming song skipped", std::nullopt, uploadsList, cabeza, "playlist:Uploads"},
        {"streaming song, nothing else", std::nullopt, std::nullopt, cabeza, "none"},
        {"empty ids are absent", std::string(), std::string(), std::string(), "none"},
        {"empty song id, folder", slow, std::nullopt, std::string(), "folder:Slow"},
        {"deleted folder", std::string("f-gone"), std::nullopt, std::nullopt, "none"},
    };
    const auto describe = [](const FillerPick& pick) -> std::string {
        if (const auto* t = std::get_if<FillerTrack>(&pick))
            return "track:" + t->track->title();
        if (const auto* p = std::get_if<FillerPlaylist>(&pick))
            return "playlist:" + p->playlist->name();
        if (const auto* f = std::get_if<FillerFolder>(&pick))
            return "folder:" + f->name.toStdString();
        return "none";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(describe(resolveFillerFromIds(library.value(), playlists.list(), c.folder, c.playlist, c.track)), c.expected);
    }
    // Before the library arrives, a folder cannot be found yet.
    EXPECT_TRUE(isFillerNone(resolveFillerFromIds(nullptr, playlists.list(), waltz, std::nullopt, moonRiver)));
    const FillerPick same = resolveFillerFromIds(library.value(), playlists.list(), waltz, std::nullopt, std::nullopt, true);
    EXPECT_TRUE(std::get<FillerFolder>(same).sameSong);
}

TEST_F(PickerTest, FillerPickerKeepsTheSameSongFlagOnlyForTheSameFolder)
{
    const FillerFolder current{waltz, "Waltz", true};
    // Opens in the chosen folder; picking it again keeps "same song".
    Outcome<FillerPick> result;
    collect(showFillerPicker(&window, inputs(), current), result);
    settle();
    EXPECT_EQ(search()->placeholderText(), "Search in Waltz\u2026");
    choose("Random from Waltz");
    ASSERT_TRUE(result.done && result.value);
    EXPECT_EQ(std::get<FillerFolder>(*result.value), current);

    // A subfolder starts without it.
    result = {};
    collect(showFillerPicker(&window, inputs(), current), result);
    settle();
    choose("Slow");
    choose("Random from Slow");
    ASSERT_TRUE(result.value);
    EXPECT_EQ(std::get<FillerFolder>(*result.value), (FillerFolder{slow, "Slow", false}));

    // Dismissed: nothing, so the owner changes nothing.
    result = {};
    collect(showFillerPicker(&window, inputs(), current), result);
    settle();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.findChild<ModalOverlay*>(), &escape);
    settle();
    EXPECT_TRUE(result.done);
    EXPECT_FALSE(result.value);

    // A streaming song is no filler; a pick without a folder id is none either.
    const auto streaming = std::make_shared<protocol::SpotifyTrack>(protocol::SpotifyTrackFields{.id = "s", .userId = "ada", .spotifyUri = "u", .title = "S"});
    EXPECT_FALSE(fillerFromPick(LibrarySourcePickTrack{streaming}, FillerNone{}));
    EXPECT_FALSE(fillerFromPick(LibrarySourcePickFolder{std::nullopt, "Library"}, FillerNone{}));
}

TEST_F(PickerTest, FillerCardLinesAndTheSameSongSwitch)
{
    const FillerPick song = resolveFillerFromIds(library.value(), playlists.list(), {}, {}, moonRiver);
    const FillerPick bare = resolveFillerFromIds(library.value(), playlists.list(), {}, {}, zebra);
    const FillerPick oneSong = FillerPlaylist{playlists.list()[3]};
    const FillerPick twoSongs = FillerPlaylist{playlists.list()[2]};
    struct Case {
        FillerPick pick;
        const char* title;
        const char* second;
    };
    const Case cases[] = {
        {FillerNone{}, "Silence", "No audio plays during the break."},
        {song, "Moon River", "Andy Williams \u00b7 Looped if shorter than the break"},
        {bare, "Zebra", "Looped if shorter than the break"},
        {oneSong, "One", "1 song \u00b7 shuffled, randomized in-song starts"},
        {twoSongs, "Uploads", "2 songs \u00b7 shuffled, randomized in-song starts"},
        {FillerFolder{waltz, "Waltz", true}, "Random from Waltz", "Same random song for every break"},
        {FillerFolder{waltz, "Waltz", false}, "Random from Waltz", "A fresh random song each break"},
    };
    for (const Case& c : cases) {
        const FillerCardText text = fillerCardText(c.pick);
        EXPECT_EQ(text.title, QString::fromUtf8(c.title));
        EXPECT_EQ(text.secondLine, QString::fromUtf8(c.second));
    }

    std::vector<FillerFolder> changes;
    FillerSameSongToggle toggle(FillerFolder{waltz, "Waltz", false}, [&](FillerFolder f) { changes.push_back(f); });
    toggle.choice()->segment(1)->click();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (FillerFolder{waltz, "Waltz", true}));
    EXPECT_EQ(toggle.choice()->selected().toBool(), false); // the owner decides what shows
    toggle.setFolder(changes[0]);
    EXPECT_EQ(toggle.choice()->selected().toBool(), true);
}

// ---- random song button -------------------------------------------------------------------------

TEST(RandomSongButtonTest, LabelsAndEveryActionRunsOnce)
{
    applyAppTheme(*qApp, buildAppTheme(kBrandSeed), 1.0);
    QWidget window;
    window.resize(600, 400);
    auto* column = new QVBoxLayout(&window);
    int next = 0, add = 0;
    auto* full = new RandomSongButton({[&] { ++next; }, [&] { ++add; }, std::nullopt, false}, &window);
    auto* named = new RandomSongButton({[&] { ++next; }, [&] { ++add; }, QStringLiteral("Waltz"), false}, &window);
    auto* compact = new RandomSongButton({[&] { ++next; }, [&] { ++add; }, std::nullopt, true}, &window);
    column->addWidget(full);
    column->addWidget(named);
    column->addWidget(compact);
    window.show();
    settle();
    EXPECT_EQ(full->mainHalf()->toolTip(), "Play a random song next");
    EXPECT_EQ(named->mainHalf()->toolTip(), "Play a random song from Waltz next");
    EXPECT_EQ(named->menuButton()->accessibleName(), "More ways to add a random song");
    EXPECT_EQ(compact->mainHalf(), nullptr);
    EXPECT_EQ(compact->menuButton()->toolTip(), "Random song");

    full->mainHalf()->click();
    EXPECT_EQ(next, 1);

    // The compact form reaches both actions only through the menu; its second entry adds once.
    compact->menuButton()->click();
    settle();
    auto* overlay = window.findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    overlay->close(QVariant(1));
    settle();
    EXPECT_EQ(add, 1);
    EXPECT_EQ(next, 1);
    // A dismissed menu runs nothing.
    named->menuButton()->click();
    settle();
    window.findChild<ModalOverlay*>()->dismiss();
    settle();
    EXPECT_EQ(add, 1);
    EXPECT_EQ(next, 1);
}

TEST_F(PickerTest, RendersThePickerAndTheFillerCards)
{
    const QSize sizes[] = {{390, 844}, {800, 1000}, {1280, 800}, {1600, 1000}};
    QDir().mkpath(test::outputDir());
    recent.record(slow, "ada");
    recent.record(tango, "ada");
    const auto shot = [&](const QString& name) {
        for (const QSize& size : sizes) {
            window.resize(size);
            settle();
            window.grab().save(QDir(test::outputDir()).filePath(QString("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height())));
        }
        window.resize(800, 1000);
    };
    open(LibrarySourcePickerConfig::roundSlotSource());
    choose("Waltz");
    shot("picker-library");
    window.findChild<ModalOverlay*>()->dismiss();
    settle();
    open(LibrarySourcePickerConfig::breakMusic());
    modeSwitch()->segment(1)->click();
    settle();
    shot("picker-filler-playlists");
    window.findChild<ModalOverlay*>()->dismiss();
    settle();
    open(LibrarySourcePickerConfig::breakMusic());
    shot("picker-filler");
    window.findChild<ModalOverlay*>()->dismiss();
    settle();

    QWidget cards;
    auto* column = new QVBoxLayout(&cards);
    column->addWidget(new FillerSummaryCard(FillerNone{}, &cards));
    column->addWidget(new FillerSummaryCard(resolveFillerFromIds(library.value(), playlists.list(), {}, {}, moonRiver), &cards));
    column->addWidget(new FillerSummaryCard(FillerPlaylist{playlists.list()[3]}, &cards));
    const FillerFolder folder{waltz, "Waltz", true};
    column->addWidget(new FillerSummaryCard(folder, &cards));
    column->addWidget(new FillerSameSongToggle(folder, [](FillerFolder) {}, &cards));
    column->addWidget(new RandomSongButton({[] {}, [] {}, QStringLiteral("Waltz"), false}, &cards));
    column->addStretch(1);
    cards.show();
    for (const QSize& size : sizes) {
        cards.resize(size.width(), 420);
        settle();
        cards.grab().save(QDir(test::outputDir()).filePath(QString("filler-cards-%1.png").arg(size.width())));
    }
}

TEST_F(PickerTest, TheSheetFollowsItsListWithinTheWindow)
{
    // Ada's short library: the sheet is as tall as its list, under its opening 70 %.
    open(LibrarySourcePickerConfig::roundSlotSource());
    auto* overlay = window.findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    QWidget* panel = overlay->panel();
    const auto listFits = [&] { return list()->verticalScrollBar()->maximum() == 0; };
    EXPECT_LT(panel->height(), 700);
    EXPECT_TRUE(listFits()) << "every row in view, no scrolling";
    EXPECT_EQ(panel->geometry().bottom(), window.height() - 1);
    const int shortHeight = panel->height();

    // A drag up stops at the content: no empty space under the list.
    const QPoint handle(panel->geometry().center().x(), panel->y() + 10);
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(overlay, handle - QPoint(0, 150));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, handle - QPoint(0, 150));
    settle();
    EXPECT_EQ(panel->height(), shortHeight);

    // The list fills while the sheet is open: the sheet grows with it up to its opening 70 %.
    model.addFolder("ada", "Rumba");
    sync();
    settle();
    EXPECT_GT(panel->height(), shortHeight);
    EXPECT_TRUE(listFits());
    for (int i = 0; i < 30; ++i)
        model.addFolder("ada", "Folder " + std::to_string(i));
    sync();
    settle();
    EXPECT_EQ(panel->height(), 700);

    // At every window size and in a window of the least size, the sheet stays in the window and the
    // list's last row scrolls into view inside it.
    for (const QSize size : {QSize(390, 844), QSize(800, 1000), QSize(1280, 800), QSize(1600, 1000), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        settle();
        EXPECT_TRUE(window.rect().contains(panel->geometry()));
        EXPECT_TRUE(panel->rect().contains(sheet()->geometry())) << "the content is laid out inside the sheet";
        const QModelIndex last = list()->pickerModel()->index(list()->pickerModel()->rowCount() - 1);
        list()->scrollTo(last);
        settle();
        const QRect row = list()->visualRect(last).translated(list()->viewport()->mapTo(&window, QPoint()));
        EXPECT_TRUE(window.rect().contains(row)) << row.y() << " " << row.height();
        EXPECT_TRUE(QRect(panel->mapTo(&window, QPoint()), panel->size()).contains(row));
        EXPECT_TRUE(search()->isVisible());
    }
    window.resize(800, 1000);
    settle();
}

TEST_F(PickerTest, DraggingTheHandleResizesTheSheetWithinItsBounds)
{
    // A list longer than the window: the sheet's own bounds decide.
    for (int i = 0; i < 20; ++i)
        model.addFolder("ada", "Folder " + std::to_string(i));
    sync();
    open(LibrarySourcePickerConfig::roundSlotSource());
    auto* overlay = window.findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    QWidget* panel = overlay->panel();
    EXPECT_EQ(panel->height(), 700); // 70 % of 1000
    const QPoint handle(panel->geometry().center().x(), panel->y() + 10);
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(overlay, handle - QPoint(0, 100));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, handle - QPoint(0, 100));
    settle();
    EXPECT_EQ(panel->height(), 800);
    EXPECT_FALSE(outcome.done);
    // Far down: the sheet stops at 40 %, and the rest of a long pull dismisses it.
    const QPoint top(panel->geometry().center().x(), panel->y() + 10);
    QTest::mousePress(overlay, Qt::LeftButton, Qt::NoModifier, top);
    QTest::mouseMove(overlay, top + QPoint(0, 400));
    settle();
    EXPECT_EQ(panel->height(), 400);
    QTest::mouseMove(overlay, top + QPoint(0, 560));
    QTest::mouseRelease(overlay, Qt::LeftButton, Qt::NoModifier, top + QPoint(0, 560));
    settle();
    EXPECT_TRUE(outcome.done);
    EXPECT_FALSE(outcome.value);
}
} // namespace library_source_picker_test
