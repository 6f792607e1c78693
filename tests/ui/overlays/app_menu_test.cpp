// The anchored menu in a real window: where it opens, what the keyboard and the pointer choose, that
// every way of leaving it gives nothing, and how it presents itself to accessibility tools.
#include "ui/overlays/app_menu.h"
#include "ui/components/icons.h"
#include "ui/overlays/app_sheet.h"
#include "ui/components/theme_scope.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace fc::ui;

namespace {

// Builds one menu item for the tests. The label goes through fromUtf8 because some labels hold
// characters outside ASCII, such as the ellipsis. The value is what a finished menu hands back,
// and the tests read it with toInt().
AppMenuItem entry(const char* label, int value, std::optional<char16_t> icon = std::nullopt, bool enabled = true,
                  bool destructive = false)
{
    AppMenuItem item;
    item.label = QString::fromUtf8(label);
    item.value = value;
    item.icon = icon;
    item.enabled = enabled;
    item.destructive = destructive;
    return item;
}

// A disabled first entry, a divider and a destructive last one.
QList<AppMenuItem> sampleItems()
{
    return {entry("Start now", 0, icons::kQueueMusic, false), entry("Play next", 1, icons::kQueueMusic),
            entry("Rename…", 2, icons::kEdit), AppMenuItem::separator(), entry("Delete…", 3, icons::kRemove, true, true)};
}

// What came out of one showAppMenu() call. The done flag separates a menu that is still open from
// one that closed without a choice, since value is empty in both cases.
struct Result {
    bool done = false;
    std::optional<QVariant> value;
};

// Attaches a continuation that copies the outcome into out. It holds out by reference, so the
// Result has to live until the task has finished; tests therefore close their menu and call
// settle() before a Result declared in a loop goes out of scope. A task that is already finished
// runs the continuation at once, so out is filled in when this returns.
void collect(QCoro::Task<std::optional<QVariant>>&& task, Result& out)
{
    task.then([&out](std::optional<QVariant> value) {
        out.value = std::move(value);
        out.done = true;
    });
}

// Gives each test a shown 800 by 600 window with one focused button to anchor the menu to. The
// window has to be active for the hasFocus() checks and the key presses sent to the focus widget
// to work.
struct AppMenuTest : ::testing::Test {
    AppMenuTest()
    {
        window.resize(800, 600);
        anchor = new QPushButton(QStringLiteral("More"), &window);
        anchor->setGeometry(40, 40, 120, 40);
        window.show();
        QApplication::setActiveWindow(&window);
        anchor->setFocus();
    }

    // Looks the overlay up afresh on each call and gives null when the window has none, which is
    // how the tests tell an open menu from a closed one.
    ModalOverlay* overlay() const { return window.findChild<ModalOverlay*>(QStringLiteral("menuOverlay")); }
    AppMenuList* menu() const { return window.findChild<AppMenuList*>(); }
    AppMenuEntry* entryAt(int i) const { return menu()->entries().at(i); }
    // Lets a closed menu finish. The first call resumes the awaiting task; the second delivers
    // deferred deletions explicitly, because processEvents() need not do so outside a running
    // event loop. Without it a closed overlay could still be found by overlay().
    void settle()
    {
        QCoreApplication::processEvents(); // the awaiting task resumes from the event loop
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget window;
    // Owned by window as its child, so it goes away with the window.
    QPushButton* anchor;
};

// All cases run in turn on the same window, so each one must close its menu and give the focus
// back to the anchor before the next opens another. A case opens the menu, sends its keys,
// finishes in its own way, and then the result, the overlay and the focus are checked.
TEST_F(AppMenuTest, KeysAndPointerChooseAndEveryWayOutGivesNothing)
{
    enum class Finish { none, enter, space, clickEntry, clickDisabledThenEscape, escape, clickOutside, hoverThenEnter };
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        Finish finish;
        int target; // the entry clicked or hovered
        std::optional<int> expected;
    };
    // Focus starts at position 1. Down goes to 2, then over the divider to 4 (value 3), then wraps
    // past the disabled position 0 back to 1. Up from 1 skips 0 and wraps to 4. Target is a
    // position, so clicking 4 expects value 3.
    const Case cases[] = {
        {"enter on the first enabled", {}, Finish::enter, 0, 1},
        {"space", {}, Finish::space, 0, 1},
        {"down", {Qt::Key_Down}, Finish::enter, 0, 2},
        {"down skips the divider", {Qt::Key_Down, Qt::Key_Down}, Finish::enter, 0, 3},
        {"down wraps past the disabled", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, Finish::enter, 0, 1},
        {"up wraps to the last", {Qt::Key_Up}, Finish::enter, 0, 3},
        {"end then home", {Qt::Key_End, Qt::Key_Home}, Finish::enter, 0, 1},
        {"tab stays in the menu", {Qt::Key_Tab}, Finish::enter, 0, 2},
        {"click", {}, Finish::clickEntry, 4, 3},
        {"hover moves the highlight", {}, Finish::hoverThenEnter, 2, 2},
        {"a disabled entry does not close it", {}, Finish::clickDisabledThenEscape, 0, std::nullopt},
        {"escape", {Qt::Key_Down}, Finish::escape, 0, std::nullopt},
        {"click outside", {}, Finish::clickOutside, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result result;
        collect(showAppMenu(anchor, sampleItems()), result);
        // The overlay is there without a settle(), because the task runs up to its first
        // suspension as soon as it is called. This is an ASSERT since the lines below dereference
        // what it finds.
        ASSERT_NE(overlay(), nullptr);
        EXPECT_TRUE(entryAt(1)->hasFocus()); // the first enabled entry
        // The focus widget is asked for again at each press, since the previous key may have moved
        // the focus to another entry.
        for (Qt::Key key : c.keys)
            QTest::keyClick(QApplication::focusWidget(), key);
        switch (c.finish) {
        case Finish::none: break;
        case Finish::enter: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
        case Finish::space: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); break;
        case Finish::clickEntry: QTest::mouseClick(entryAt(c.target), Qt::LeftButton); break;
        case Finish::hoverThenEnter:
            QTest::mouseMove(entryAt(c.target));
            EXPECT_TRUE(entryAt(c.target)->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
            break;
        // The click must leave the task unfinished, so events are processed first to give a wrong
        // result the chance to arrive. Escape then ends the menu so that the case closes like the
        // others.
        case Finish::clickDisabledThenEscape:
            QTest::mouseClick(entryAt(c.target), Qt::LeftButton);
            settle();
            EXPECT_FALSE(result.done);
            ASSERT_NE(overlay(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Finish::escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        // The point is in overlay coordinates. The menu hangs from the anchor's lower edge at y 80
        // and is 224 high, so it ends at 304, well above y 500.
        case Finish::clickOutside: QTest::mouseClick(overlay(), Qt::LeftButton, {}, QPoint(700, 500)); break;
        }
        settle();
        ASSERT_TRUE(result.done);
        // Presence is compared first; the values are compared only when both sides have one, so a
        // mismatch is reported here instead of dereferencing an empty optional.
        EXPECT_EQ(result.value.has_value(), c.expected.has_value());
        if (result.value && c.expected) {
            EXPECT_EQ(result.value->toInt(), *c.expected);
        }
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_TRUE(anchor->hasFocus()); // the keyboard carries on where it was
    }
}

TEST_F(AppMenuTest, TheWindowGoingAwayGivesNothingAndNothingOpensWithoutAPlace)
{
    // On the heap so that it can be deleted while its menu is open. The button and the overlay are
    // its descendants and die with it, yet the waiting task must still finish, with no value.
    auto* doomed = new QWidget;
    doomed->resize(400, 400);
    auto* button = new QPushButton(QStringLiteral("Open"), doomed);
    doomed->show();
    Result result;
    collect(showAppMenu(button, sampleItems()), result);
    ASSERT_NE(doomed->findChild<AppMenuList*>(), nullptr);
    delete doomed;
    settle();
    ASSERT_TRUE(result.done);
    EXPECT_FALSE(result.value);

    struct Case {
        const char* name;
        bool hiddenAnchor;
        QList<AppMenuItem> items;
    };
    const Case cases[] = {
        {"hidden anchor", true, sampleItems()},
        {"no entries", false, {}},
        {"only a divider", false, {AppMenuItem::separator()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every round, so the anchor hidden by the first case is visible again for the next
        // ones.
        anchor->setVisible(!c.hiddenAnchor);
        Result none;
        collect(showAppMenu(anchor, c.items), none);
        // Checked without settle(): when nothing can be opened, the task is finished by the time
        // the call returns.
        EXPECT_TRUE(none.done);
        EXPECT_FALSE(none.value);
        EXPECT_EQ(overlay(), nullptr);
    }
}

// Checks the placement arithmetic alone, with no widgets. Below is preferred, then above; when
// neither side has the height, the side with more room is taken and the menu is moved inside the
// margins, and a menu larger than the space is cut to it.
TEST(AppMenuGeometry, BelowAboveOrMovedInsideTheWindow)
{
    const QSize window(400, 800);
    struct Case {
        const char* name;
        QRect anchor;
        QSize menu;
        Qt::LayoutDirection direction;
        QRect expected;
    };
    // The usable area runs from 8 up to 392 across and 792 down. "Exactly fits" ends at 642 + 150
    // = 792. An anchor at x 350 would end at 550, so x becomes 392 - 200 = 192. Right to left, the
    // edges meet at 300 + 80 = 380, giving x 180. With the anchor at y 380 both sides offer 372,
    // and the tie goes below: 792 - 700 = 92. At y 600 there is more room above, and 600 - 700 is
    // raised to 8.
    const Case cases[] = {
        {"below, leading edges aligned", {20, 10, 100, 40}, {200, 150}, Qt::LeftToRight, {20, 50, 200, 150}},
        {"no room below: above", {20, 700, 100, 40}, {200, 150}, Qt::LeftToRight, {20, 550, 200, 150}},
        {"exactly fits below", {20, 642, 100, 0}, {200, 150}, Qt::LeftToRight, {20, 642, 200, 150}},
        {"pushed in from the right edge", {350, 10, 40, 40}, {200, 150}, Qt::LeftToRight, {192, 50, 200, 150}},
        {"kept off the left edge", {0, 10, 40, 40}, {200, 150}, Qt::LeftToRight, {8, 50, 200, 150}},
        {"right to left: trailing edges aligned", {300, 10, 80, 40}, {200, 150}, Qt::RightToLeft, {180, 50, 200, 150}},
        {"right to left, kept off the left edge", {10, 10, 80, 40}, {200, 150}, Qt::RightToLeft, {8, 50, 200, 150}},
        {"fits neither side: moved up from below", {20, 380, 100, 40}, {200, 700}, Qt::LeftToRight, {20, 92, 200, 700}},
        {"fits neither side: moved down from above", {20, 600, 100, 40}, {200, 700}, Qt::LeftToRight, {20, 8, 200, 700}},
        {"taller than the window: cut", {20, 10, 100, 40}, {200, 900}, Qt::LeftToRight, {20, 8, 200, 784}},
        {"wider than the window: cut", {20, 10, 100, 40}, {500, 100}, Qt::LeftToRight, {8, 50, 384, 100}},
        {"anchor scrolled out below", {20, 900, 100, 40}, {200, 150}, Qt::LeftToRight, {20, 642, 200, 150}},
    };
    const QRect inside = QRect(QPoint(0, 0), window).adjusted(8, 8, -8, -8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect placed = appMenuGeometry(c.anchor, c.menu, window, c.direction);
        EXPECT_EQ(placed, c.expected);
        EXPECT_TRUE(inside.contains(placed));
    }
}

TEST_F(AppMenuTest, OpensAtItsAnchorInTheWindowAndFollowsAResize)
{
    // Its lower edge is at 580, which leaves too little of the 600 high window for a 224 high
    // menu, so this one has to open above.
    auto* low = new QPushButton(QStringLiteral("Low"), &window);
    low->setGeometry(700, 540, 80, 40);
    low->show();
    struct Case {
        const char* name;
        QPushButton* anchor;
        bool below;
    };
    for (const Case& c : {Case{"top anchor: below", anchor, true}, Case{"bottom anchor: above", low, false}}) {
        SCOPED_TRACE(c.name);
        Result result;
        collect(showAppMenu(c.anchor, sampleItems()), result);
        ASSERT_NE(overlay(), nullptr);
        const QRect panel = overlay()->panel()->geometry();
        const QRect at(c.anchor->mapTo(&window, QPoint(0, 0)), c.anchor->size());
        EXPECT_EQ(overlay()->geometry(), window.rect());
        // QRect::bottom() is the last row inside the rectangle, one less than top plus height,
        // hence the + 1 wherever a lower edge is compared. For the top anchor the panel must start
        // at row 80, directly under the button.
        EXPECT_EQ(c.below ? panel.top() : panel.bottom() + 1, c.below ? at.bottom() + 1 : at.top());
        EXPECT_TRUE(window.rect().adjusted(8, 8, -8, -8).contains(panel));
        // Four entries of 48, a divider of 16 and 8 at either end make 224.
        EXPECT_EQ(panel.height(), 8 + 3 * 48 + 16 + 48 + 8);
        EXPECT_GE(panel.width(), kAppMenuMinWidth);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        EXPECT_TRUE(result.done);
    }

    // A window made shorter than the menu keeps it inside, scrolling; the keyboard still reaches the
    // last entry.
    Result result;
    collect(showAppMenu(low, sampleItems()), result);
    // Moving the anchor does not place the menu again by itself, so the one pixel resize that
    // follows the move triggers it. The 224 high menu then has only 201 - 16 = 185 rows and must
    // scroll.
    window.resize(800, 200);
    low->move(700, 150);
    window.resize(800, 201); // the anchor moved: placed again on the next resize
    const QRect panel = overlay()->panel()->geometry();
    EXPECT_TRUE(window.rect().adjusted(8, 8, -8, -8).contains(panel));
    EXPECT_EQ(panel.height(), 201 - 16);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_TRUE(entryAt(4)->hasFocus());
    // The entry's rectangle is mapped into the menu's coordinates; it lies within the menu's own
    // rectangle only if the list scrolled when End moved the focus.
    EXPECT_TRUE(menu()->rect().contains(QRect(entryAt(4)->mapTo(menu(), QPoint(0, 0)), entryAt(4)->size()))); // scrolled to
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->toInt(), 3);
}

// Reads the menu through QAccessible as a screen reader would: the popup's role first, then role,
// name and state for each position, and finally a choice made through the action interface without
// key or mouse.
TEST_F(AppMenuTest, EntriesAreNamedMenuItemsOfAPopupMenu)
{
    Result result;
    collect(showAppMenu(anchor, sampleItems()), result);
    ASSERT_NE(menu(), nullptr);
    QAccessibleInterface* popup = QAccessible::queryAccessibleInterface(menu());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->role(), QAccessible::PopupMenu);

    struct Expected {
        QAccessible::Role role;
        const char* name;
        bool disabled;
    };
    // In the order of sampleItems(). The divider is reported as a nameless, disabled separator, so
    // it keeps its position among the entries.
    const Expected expected[] = {{QAccessible::MenuItem, "Start now", true},
                                 {QAccessible::MenuItem, "Play next", false},
                                 {QAccessible::MenuItem, "Rename…", false},
                                 {QAccessible::Separator, "", true},
                                 {QAccessible::MenuItem, "Delete…", false}};
    // Stops the test on a different count, because the loop indexes both the entries and
    // expected[] up to 4.
    ASSERT_EQ(menu()->entries().size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(entryAt(i));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), expected[i].role);
        EXPECT_EQ(item->text(QAccessible::Name), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(bool(item->state().disabled), expected[i].disabled);
        // Exactly one entry reports the focus: position 1, the first enabled one, where the menu
        // opens.
        EXPECT_EQ(bool(item->state().focused), i == 1);
    }
    // A screen reader's press chooses the entry.
    QAccessibleInterface* rename = QAccessible::queryAccessibleInterface(entryAt(2));
    ASSERT_NE(rename->actionInterface(), nullptr);
    EXPECT_TRUE(rename->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    rename->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    settle();
    ASSERT_TRUE(result.value);
    EXPECT_EQ(result.value->toInt(), 2);
}

} // namespace

TEST_F(AppMenuTest, AMenuIsAsWideAsItsWidestEntryUpToTheWindow)
{
    // Long labels of the room's own menus: none may be cut while the window has room for it.
    const QList<AppMenuItem> items = {entry("Song settings and fades for this song", 0, icons::kEdit),
                                      entry("Invite · join code & poster for the room's members", 1, icons::kQueueMusic)};
    struct Case {
        const char* name;
        int windowWidth;
    };
    for (const Case& c : {Case{"wide window: every label whole", 800}, Case{"narrow window: cut to the window", 300}}) {
        SCOPED_TRACE(c.name);
        window.resize(c.windowWidth, 600);
        Result result;
        collect(showAppMenu(anchor, items), result);
        ASSERT_NE(menu(), nullptr);
        int widest = 0;
        for (AppMenuEntry* e : menu()->entries())
            widest = std::max(widest, e->naturalWidth());
        const QRect panel = overlay()->panel()->geometry();
        // The branch follows the measured label width and not the case name, since text widths
        // depend on the font in use. If the widest entry fits between the margins, each label must
        // be shown uncut; otherwise the panel must fill exactly the space between them.
        if (widest <= c.windowWidth - 2 * kAppMenuWindowMargin) {
            for (AppMenuEntry* e : menu()->entries()) {
                EXPECT_GE(e->width(), e->naturalWidth()) << e->item().label.toStdString();
                EXPECT_EQ(e->shownLabel(), e->item().label);
            }
        } else {
            EXPECT_EQ(panel.width(), c.windowWidth - 2 * kAppMenuWindowMargin);
        }
        EXPECT_TRUE(window.rect().adjusted(8, 8, -8, -8).contains(panel));
        // Closes this menu before the next round, while the result its continuation writes to
        // still exists.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
    }

    // A menu of eleven entries, as long as a folder's, that the window holds whole: no scroll bar
    // takes the room its widest label needs.
    QList<AppMenuItem> many = {entry("Play a random song next", 0, icons::kQueueMusic)};
    for (int i = 1; i < 11; ++i)
        many.append(entry("Entry", i, icons::kEdit));
    window.resize(1280, 800);
    Result result;
    collect(showAppMenu(anchor, many), result);
    ASSERT_NE(menu(), nullptr);
    settle();
    // Makes sure the premise holds: the full list fits between the margins, so a shortened label
    // below cannot be put down to scrolling that was really needed.
    ASSERT_GE(window.height() - 2 * kAppMenuWindowMargin, menu()->sizeHint().height());
    for (AppMenuEntry* e : menu()->entries())
        EXPECT_EQ(e->shownLabel(), e->item().label);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
}
