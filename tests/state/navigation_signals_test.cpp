// Navigation and search signals of one run.
#include "state/navigation_signals.h"
#include "virtual_time.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace fc {
namespace {

// Checks the small signal holders behind navigation and search. Tab and pane indexes are two views
// of one RoomDestinationNotifier: setting either goes through the destination, which then moves
// the other. The search flag and the queue panel anchor remember who set them and ignore a release
// or detach from anyone else, so a screen torn down late cannot undo its successor.
TEST(RoomDestination, PhoneIndexClampsAndPanesFollowTheTable)
{
    struct Case {
        int phoneIndex;
        RoomDestination destination;
        int pane;
    };
    // Indexes outside 0 to 4 clamp to the nearest end: -1 gives now, 7 gives room.
    for (const Case& c : {Case{-1, RoomDestination::now, 0}, Case{0, RoomDestination::now, 0}, Case{1, RoomDestination::queue, 0},
                          Case{2, RoomDestination::music, 0}, Case{3, RoomDestination::practice, 1}, Case{4, RoomDestination::room, 2},
                          Case{7, RoomDestination::room, 2}}) {
        const RoomDestination destination = roomDestinationFromPhoneIndex(c.phoneIndex);
        EXPECT_EQ(destination, c.destination) << c.phoneIndex;
        EXPECT_EQ(desktopIndex(destination), c.pane) << c.phoneIndex;
    }
}

TEST(RoomDestination, TabAndPaneFollowTheDestinationAndSetIt)
{
    RoomDestinationNotifier destination(RoomDestination::now);
    RoomTabIndex tab(destination);
    DesktopPaneIndex pane(destination);
    QSignalSpy tabSpy(&tab, &StateHolder::changed);
    QSignalSpy paneSpy(&pane, &StateHolder::changed);

    destination.set(RoomDestination::queue);
    EXPECT_EQ(tab.value(), 1);
    EXPECT_EQ(paneSpy.count(), 0) << "now and queue share desktop pane 0";

    tab.set(9);
    EXPECT_EQ(destination.value(), RoomDestination::room);
    EXPECT_EQ(pane.value(), 2);
    // Three destinations share pane 0, so the pane alone does not name one; coming from room, it
    // lands on music.
    pane.set(0);
    EXPECT_EQ(destination.value(), RoomDestination::music);
    EXPECT_EQ(tab.value(), 2);
    // The tab went 0, 1, 4, 2, which is three changes; the pane went 0, 2, 0, which is two.
    EXPECT_EQ(tabSpy.count(), 3);
    EXPECT_EQ(paneSpy.count(), 2);
}

TEST(LibrarySearchActive, OnlyTheScreenThatTurnedItOnCanReleaseIt)
{
    LibrarySearchActive search;
    QObject first;
    QObject second;
    search.set(true, &first);
    search.release(&second);
    EXPECT_TRUE(search.value());
    search.release(&first);
    EXPECT_FALSE(search.value());
    EXPECT_EQ(search.screen(), nullptr);

    search.set(true, &second);
    search.release(&first);
    EXPECT_TRUE(search.value());

    // A screen releases after it is gone: its address still identifies it.
    auto* gone = new QObject;
    const QObject* identity = gone;
    search.set(true, gone);
    delete gone;
    // The object is already destroyed, so release may only compare the address. A holder that
    // forgot its screen on destruction would find no match and stay on.
    search.release(identity);
    EXPECT_FALSE(search.value());
}

TEST(LibrarySearchFocusSignal, ARequestIsFreshForLessThanOneSecond)
{
    test::VirtualTime time;
    time.advance(Millis(5000));
    LibrarySearchFocusSignal focus(time);
    QSignalSpy spy(&focus, &StateHolder::changed);
    EXPECT_FALSE(focus.hasFreshRequest());
    focus.request();
    focus.request();
    // No time passed between the two requests, yet each one notifies.
    EXPECT_EQ(spy.count(), 2);
    time.advance(Millis(999));
    EXPECT_TRUE(focus.hasFreshRequest());
    // Now exactly 1000 ms old: the limit itself no longer counts as fresh.
    time.advance(Millis(1));
    EXPECT_FALSE(focus.hasFreshRequest());
}

TEST(QueuePanelAnchor, OnlyTheAttachedPanelDetaches)
{
    QueuePanelAnchor anchor;
    QObject panel;
    QObject other;
    anchor.attach(&panel);
    anchor.detach(&other);
    EXPECT_EQ(anchor.panel(), &panel);
    anchor.detach(&panel);
    EXPECT_EQ(anchor.panel(), nullptr);
}

} // namespace
} // namespace fc
