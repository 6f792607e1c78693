// The holder kit: notify on real changes only, event holders on every delivery, derived values
// only when their result differs.
#include "state/value_holder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fc {
namespace {

TEST(ValueHolder, NotifiesOnlyWhenTheValueReallyChanges)
{
    SettableHolder<std::string> holder("a");
    QSignalSpy spy(&holder, &StateHolder::changed);
    // set() returns whether the value changed. Setting "a" over "a" returns false and sends no
    // signal, so the count of 1 below belongs to "b".
    EXPECT_FALSE(holder.set("a"));
    EXPECT_TRUE(holder.set("b"));
    EXPECT_EQ(holder.value(), "b");
    EXPECT_EQ(spy.count(), 1);
}

TEST(ValueHolder, SharedRecordsCompareByIdentity)
{
    using Record = std::shared_ptr<const std::string>;
    const Record first = std::make_shared<const std::string>("same");
    SettableHolder<Record> holder(first);
    QSignalSpy spy(&holder, &StateHolder::changed);
    holder.set(first);
    EXPECT_EQ(spy.count(), 0) << "the very same value tells nobody";
    // The holder compares the pointers and not the strings, so a new record with equal text counts
    // as a change.
    holder.set(std::make_shared<const std::string>("same"));
    EXPECT_EQ(spy.count(), 1) << "an equal-looking new record is a new state";
}

TEST(ValueHolder, EventHoldersNotifyEveryDelivery)
{
    // With NeverEqual no value equals the one held, so setting 7 twice signals twice.
    SettableHolder<int, NeverEqual> events(0);
    QSignalSpy spy(&events, &StateHolder::changed);
    events.set(7);
    events.set(7);
    EXPECT_EQ(spy.count(), 2);
}

TEST(DerivedValue, RecomputesFromItsInputsAndNotifiesOnlyOnADifferentResult)
{
    SettableHolder<int> a(1);
    SettableHolder<int> b(2);
    // The function reads both holders by reference, so they must outlive it; being declared first,
    // they are destroyed last. Each holder it reads is also listed as an input, since those
    // trigger the recomputation.
    DerivedValue<bool> sumIsOdd([&] { return (a.value() + b.value()) % 2 == 1; }, {&a, &b});
    QSignalSpy spy(&sumIsOdd, &StateHolder::changed);
    EXPECT_TRUE(sumIsOdd.value());
    // The sum goes from 3 to 5 and stays odd, so nothing is sent; b then makes it 6, the result
    // flips and one signal follows.
    a.set(3); // 5: still odd
    EXPECT_EQ(spy.count(), 0);
    b.set(3); // 6
    EXPECT_FALSE(sumIsOdd.value());
    EXPECT_EQ(spy.count(), 1);
}

} // namespace
} // namespace fc
