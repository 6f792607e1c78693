// The route stack of a root view in an offscreen window, its transitions driven in virtual time; the
// overlays that join it; the landscape count of the routes pushed through AppOrientation; the
// application's named routes and the pages their screens build.
#include "ui/navigation/app_orientation.h"
#include "ui/navigation/app_routes.h"
#include "ui/navigation/route_stack.h"

#include "test_support.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/theme/app_style.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "virtual_time.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <stdexcept>

using namespace fc::ui;
using fc::Millis;

namespace {

// How a push ended, as the code that awaited it sees it.
struct Outcome {
    // Tells a push that completed without a value from one still open, since value is empty in
    // both cases.
    bool done = false;
    std::optional<QVariant> value;
    QString error;
};

// The outcome is written through a reference after the coroutine resumes, so it must outlive the
// push. Callers drop the returned task; the coroutine runs on without it.
QCoro::Task<> await(QCoro::Task<std::optional<QVariant>> task, Outcome& out)
{
    // With the task dropped, an exception would reach nobody, so its text is kept for the test to
    // read.
    try {
        out.value = co_await std::move(task);
    } catch (const std::exception& e) {
        out.error = QString::fromUtf8(e.what());
    }
    // Set last and on both ways out, so a test that sees it true can read the value or the error.
    out.done = true;
}

// The text doubles as the object name, which lets a test tell which builder made a page.
QLabel* labelPage(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(text);
    return label;
}

std::unique_ptr<Route> pageRoute(const QString& name, RouteKind kind = RouteKind::page,
                                 RouteTransition transition = RouteTransition::fromRight())
{
    // The name is captured by value because the builder runs later, when the argument is gone.
    return std::make_unique<Route>(name, kind, transition, [name](QWidget* parent) { return labelPage(name, parent); });
}

void settle()
{
    // The order matters: tasks resume first, then deferred deletions are sent by hand, since
    // processEvents can leave those queued when no event loop is running.
    QCoreApplication::processEvents(); // the awaiting tasks resume from the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct RouteStackTest : ::testing::Test {
    RouteStackTest()
    {
        // The tests measure transitions in progress, so motion is switched on explicitly for this
        // root.
        root->setProperty("reduceMotion", false);
        root->resize(800, 600);
        root->show();
    }

    // The pushes still open complete before the outcomes they write to go.
    ~RouteStackTest() override
    {
        // Done in the body, while the driver, the clock and the outcomes are all still alive;
        // settle then lets the tasks that were waiting write their last results.
        root.reset();
        settle();
    }

    Outcome& fresh() { return outcomes.emplace_back(); }

    // Pushes and lets the transition finish.
    Route* pushed(std::unique_ptr<Route> route, Outcome& out)
    {
        // Taken before the move, after which the unique pointer is empty.
        Route* raw = route.get();
        await(stack->push(std::move(route)), out);
        // 400 ms is longer than the slowest way in used here, 260 ms, so the route is in place on
        // return.
        time.advance(Millis(400));
        return raw;
    }

    // A deque, because adding an element leaves references to the earlier ones valid; open pushes
    // hold such references.
    std::deque<Outcome> outcomes;
    fc::test::VirtualTime time;
    // Declared after the clock it refers to, so it is destroyed before it.
    AnimationDriver driver{time};
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    // The root owns the stack, so this plain pointer dangles once the root is reset.
    RouteStack* stack = new RouteStack(root.get(), &driver);
};

TEST_F(RouteStackTest, PopsInOrderEachPushCompletingWithItsValue)
{
    Outcome& a = fresh();
    Outcome& b = fresh();
    Outcome& c = fresh();
    pushed(pageRoute(QStringLiteral("/a/one")), a);
    pushed(pageRoute(QStringLiteral("/a/two")), b);
    Route* third = pushed(pageRoute(QStringLiteral("/a/three")), c);
    EXPECT_EQ(stack->topName(), QStringLiteral("/a/three"));
    EXPECT_TRUE(stack->isTop(third));
    EXPECT_EQ(stack->routes().size(), 3u);

    // The top goes first; a value reaches only its own push.
    EXPECT_TRUE(stack->pop(QVariant(3)));
    // The push completes through the event loop, so its outcome is read only after settling. No
    // time has to pass for it.
    settle();
    EXPECT_TRUE(c.done);
    EXPECT_EQ(c.value, std::optional<QVariant>(QVariant(3)));
    EXPECT_FALSE(b.done);
    EXPECT_EQ(stack->topName(), QStringLiteral("/a/two"));

    // No route here has a willPop question, so maybePop goes through; called without an argument
    // it completes the push with no value.
    EXPECT_TRUE(stack->maybePop());
    settle();
    EXPECT_TRUE(b.done);
    EXPECT_EQ(b.value, std::nullopt);
    EXPECT_FALSE(a.done);

    EXPECT_TRUE(stack->pop(QVariant(QStringLiteral("first"))));
    settle();
    EXPECT_EQ(a.value, std::optional<QVariant>(QVariant(QStringLiteral("first"))));
    // An empty stack has no top route, yet topName still answers with the root's name.
    EXPECT_EQ(stack->top(), nullptr);
    EXPECT_EQ(stack->topName(), RouteStack::kRootName);
    // With nothing to pop, both calls report false and leave the stack as it is.
    EXPECT_FALSE(stack->pop());
    EXPECT_FALSE(stack->maybePop());

    // popUntil stops under the named route; a name nobody has empties the stack.
    Outcome& d = fresh();
    Outcome& e = fresh();
    Outcome& f = fresh();
    pushed(pageRoute(QStringLiteral("/b/base")), d);
    pushed(pageRoute(QStringLiteral("/b/mid")), e);
    pushed(pageRoute(QStringLiteral("/b/top")), f);
    // Both routes above the base go in one call and their pushes complete, while the base route
    // and its push stay open.
    stack->popUntil(QStringLiteral("/b/base"));
    settle();
    EXPECT_TRUE(e.done);
    EXPECT_TRUE(f.done);
    EXPECT_FALSE(d.done);
    EXPECT_EQ(stack->topName(), QStringLiteral("/b/base"));
    stack->popUntil(QStringLiteral("/nowhere"));
    settle();
    EXPECT_TRUE(d.done);
    EXPECT_TRUE(stack->routes().empty());
}

TEST_F(RouteStackTest, ARefusedPopStaysByCallAndByEscape)
{
    Outcome& out = fresh();
    auto route = pageRoute(QStringLiteral("/plans/edit"));
    bool unsaved = true;
    // The flag is captured by reference, so clearing it further down lets the same route go. It
    // must live as long as the route can be asked.
    route->setWillPop([&unsaved] { return !unsaved; });
    Route* form = pushed(std::move(route), out);
    // A guarded pointer, since the page is deleted during the test and the last check has to see
    // that.
    QPointer<QWidget> page = form->page();
    ASSERT_TRUE(page);

    // A refusal is reported as false, and the value offered with it goes nowhere.
    EXPECT_FALSE(stack->maybePop(QVariant(1)));
    QTest::keyClick(page, Qt::Key_Escape); // the page's Escape asks the same question
    // Gives a wrongly started way out time to show itself before the route is checked to be still
    // in place.
    time.advance(Millis(400));
    settle();
    EXPECT_TRUE(stack->isTop(form));
    EXPECT_EQ(form->animationStatus(), RouteAnimationStatus::completed);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(out.done);

    // pop does not ask.
    Outcome& other = fresh();
    auto forced = pageRoute(QStringLiteral("/plans/other"));
    forced->setWillPop([] { return false; });
    pushed(std::move(forced), other);
    // The route's own question would say no, yet the forced pop succeeds and completes the push.
    EXPECT_TRUE(stack->pop());
    settle();
    EXPECT_TRUE(other.done);

    unsaved = false;
    // The same key on the same page now gets the opposite answer, and the push ends without a
    // value, as Escape has none to give.
    QTest::keyClick(page, Qt::Key_Escape);
    time.advance(Millis(400));
    settle();
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.value, std::nullopt);
    EXPECT_FALSE(page); // gone once its transition ended
}

TEST_F(RouteStackTest, OverlaysJoinTheStackSoASheetUnderADialogIsNotOnTop)
{
    // Without animations the overlays open and close at once, so this test never advances the
    // clock.
    AnimationDriver::setAnimationsEnabled(false);
    Outcome& base = fresh();
    pushed(pageRoute(QStringLiteral("/library")), base);
    QWidget* page = stack->top()->page();

    // The outer optional tells whether the callback ran, the inner one whether the sheet closed
    // with a value. A single optional could not tell an empty result from no result.
    std::optional<std::optional<QVariant>> sheetResult;
    showAppSheetValue(page, [](SheetRoute&) { return new QLabel(QStringLiteral("Sheet body")); })
        .then([&sheetResult](std::optional<QVariant> v) { sheetResult = v; });
    // The call hands back only the result to come, so the overlay itself is looked up by object
    // name.
    auto* sheet = root->findChild<ModalOverlay*>(QStringLiteral("sheetOverlay"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(sheet->route(), nullptr);
    EXPECT_EQ(sheet->route()->kind(), RouteKind::sheet);
    EXPECT_TRUE(stack->isTop(sheet->route()));
    EXPECT_EQ(stack->topName(), QString()); // an overlay has no name

    // Starts as the opposite of the expected answer, so the false below can only come from the
    // callback.
    bool confirmed = true;
    bool alertDone = false;
    confirmAppAlert(page, QStringLiteral("Discard?"), QStringLiteral("Changes are lost."), QStringLiteral("Keep"),
                    QStringLiteral("Discard"))
        .then([&](bool v) {
            confirmed = v;
            alertDone = true;
        });
    auto* dialog = root->findChild<ModalOverlay*>(QStringLiteral("dialogOverlay"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->route(), nullptr);
    EXPECT_FALSE(stack->isTop(sheet->route()));
    EXPECT_TRUE(stack->isTop(dialog->route()));
    EXPECT_EQ(dialog->route()->kind(), RouteKind::dialog);
    // The page, the sheet and the dialog: each overlay takes one place in the stack.
    EXPECT_EQ(stack->routes().size(), 3u);

    // Escape closes the dialog itself; the sheet is on top again.
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(alertDone);
    // Escape answers the question with no rather than leaving it unanswered.
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(stack->isTop(sheet->route()));

    // A pop of the stack closes the overlay on top with the pop's value, and the page is on top.
    QPointer<ModalOverlay> sheetGuard(sheet);
    EXPECT_TRUE(stack->pop(QVariant(5)));
    settle();
    ASSERT_TRUE(sheetResult.has_value());
    EXPECT_EQ(*sheetResult, std::optional<QVariant>(QVariant(5)));
    EXPECT_FALSE(sheetGuard);
    EXPECT_EQ(stack->topName(), QStringLiteral("/library"));
    // Closing the sheet completed the sheet's result only; the push of the page under it is still
    // waiting.
    EXPECT_FALSE(base.done);
    // The switch is static, so it is put back for the tests that measure transitions.
    AnimationDriver::setAnimationsEnabled(true);
}

// Overlays must not depend on a stack. With none in the window the sheet still opens, and closing
// it still delivers its value; it merely has no stack route.
TEST(RouteStackWithoutRoot, OverlaysWorkAsBeforeWithoutAStack)
{
    AnimationDriver::setAnimationsEnabled(false);
    QWidget window;
    window.resize(600, 400);
    window.show();
    auto* page = new QWidget(&window);
    EXPECT_EQ(RouteStack::of(page), nullptr);
    std::optional<std::optional<QVariant>> result;
    showAppSheetValue(page, [](SheetRoute& route) {
        auto* pick = new QPushButton(QStringLiteral("Pick"));
        // The handler keeps a reference to the sheet's route, and the button is the connection's
        // context, so the connection ends with the button.
        QObject::connect(pick, &QPushButton::clicked, pick, [&route] { route.close(QVariant(2)); });
        return pick;
    }).then([&result](std::optional<QVariant> v) { result = v; });
    auto* overlay = window.findChild<ModalOverlay*>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->route(), nullptr);
    // The click runs the handler, whose close(2) is what must arrive in the result.
    QTest::mouseClick(overlay->findChild<QPushButton*>(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::optional<QVariant>(QVariant(2)));
    AnimationDriver::setAnimationsEnabled(true);
}

TEST(RouteStackLookup, FoundFromInsideTheRootAndFromItsWindow)
{
    QWidget window;
    auto* frame = new QWidget(&window);
    auto* root = new QWidget(frame);
    auto* stack = new RouteStack(root);
    // Two levels below the root, so the lookup has to climb through more than the direct parent.
    auto* deep = new QWidget(new QWidget(root));
    EXPECT_EQ(RouteStack::of(deep), stack);
    EXPECT_EQ(RouteStack::of(root), stack);
    // Overlays are children of the window, above the root view.
    EXPECT_EQ(RouteStack::of(&window), stack);
    // This widget is outside the root view, so climbing its parents finds no stack; the only one
    // in its window is used instead.
    EXPECT_EQ(RouteStack::of(new QWidget(&window)), stack);
    // Two root views in one window: only a widget inside one finds it.
    auto* otherRoot = new QWidget(&window);
    auto* other = new RouteStack(otherRoot);
    // From outside both roots there are now two candidates, and the lookup gives null rather than
    // choosing one.
    EXPECT_EQ(RouteStack::of(&window), nullptr);
    EXPECT_EQ(RouteStack::of(otherRoot), other);
    EXPECT_EQ(RouteStack::of(deep), stack);
}

// The count is raised while a push that allows landscape is open. Each case ends the push in
// another way, by a value, by an exception or by the loss of the stack, and the count must come
// back to where it began.
TEST_F(RouteStackTest, TheLandscapeCountReturnsHoweverThePushEnds)
{
    enum class End { popped, pageThrows, stackGone };
    const struct {
        const char* name;
        End end;
    } cases[] = {{"popped", End::popped}, {"page throws", End::pageThrows}, {"stack gone", End::stackGone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stackGone case destroys the root and the stack with it, so a case run after it needs
        // new ones.
        if (!root) {
            root = std::make_unique<QWidget>();
            stack = new RouteStack(root.get(), &driver);
        }
        // The count is static and shared, so the checks compare with its value at the start of the
        // case, not with zero.
        const int before = AppOrientation::landscapeAllowedCount();
        // The throwing builder spells out its return type, because a body that only throws would
        // otherwise be deduced as returning void.
        auto route = c.end == End::pageThrows
            ? stageViewRoute([](QWidget*) -> QWidget* { throw std::runtime_error("stage failed"); })
            : stageViewRoute([](QWidget* parent) { return labelPage(QStringLiteral("stageView"), parent); });
        Outcome& out = fresh();
        await(AppOrientation::pushAllowingLandscape(*stack, std::move(route)), out);
        switch (c.end) {
        case End::popped:
            // The count has gone up as soon as the push starts, before any event is processed.
            EXPECT_EQ(AppOrientation::landscapeAllowedCount(), before + 1);
            EXPECT_EQ(stack->topName(), routes::kStage);
            // 100 ms is partway through the 220 ms fade, so this pop also turns a transition
            // around; the 300 ms that follow are enough for the way back.
            time.advance(Millis(100));
            stack->pop(QVariant(true));
            time.advance(Millis(300));
            break;
        case End::pageThrows:
            // Nothing was pushed, and the failure reaches the caller.
            EXPECT_TRUE(stack->routes().empty());
            // Checked before settling: the layer made for the failed page must already be gone,
            // not merely queued for deletion.
            EXPECT_TRUE(root->findChildren<QWidget*>(QStringLiteral("routeLayer")).isEmpty());
            break;
        case End::stackGone:
            EXPECT_EQ(AppOrientation::landscapeAllowedCount(), before + 1);
            root.reset(); // the root view, and its stack, go while the route is open
            // Cleared because the root took the stack with it, and the fixture's pointer would
            // dangle.
            stack = nullptr;
            break;
        }
        settle();
        EXPECT_TRUE(out.done);
        EXPECT_EQ(AppOrientation::landscapeAllowedCount(), before);
        // The outcomes are compared only here, after settling, since the awaiting tasks write them
        // from the event loop.
        switch (c.end) {
        case End::popped: EXPECT_EQ(out.value, std::optional<QVariant>(QVariant(true))); break;
        case End::pageThrows: EXPECT_EQ(out.error, QStringLiteral("stage failed")); break;
        // Losing the stack ends the push without a value; it is not reported as an error.
        case End::stackGone: EXPECT_EQ(out.value, std::nullopt); break;
        }
    }
}

TEST_F(RouteStackTest, TransitionsRunOnTheDriverAndOthersCanFollowThem)
{
    const struct {
        const char* name;
        RouteTransition transition;
        int in, out;
    } cases[] = {
        {"from the right", RouteTransition::fromRight(), 260, 200},
        {"sheet up", RouteTransition::sheetUp(), 250, 200},
        {"fade", RouteTransition::fade(), 220, 220},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.transition.forward, Millis(c.in));
        EXPECT_EQ(c.transition.reverse, Millis(c.out));
        auto owned = pageRoute(QStringLiteral("/t/page"), RouteKind::page, c.transition);
        Route* route = owned.get();
        std::vector<RouteAnimationStatus> statuses;
        // The signal carries the value as well as the status and can repeat a status, so only
        // changes of status are recorded. Connecting before the push catches the first one.
        const auto followed = QObject::connect(route, &Route::animationChanged, route, [&statuses](double, RouteAnimationStatus status) {
            if (statuses.empty() || statuses.back() != status)
                statuses.push_back(status);
        });
        Outcome& out = fresh();
        await(stack->push(std::move(owned)), out);
        // The page sits in a layer of its own, and it is the layer that the transition moves or
        // fades.
        QWidget* layer = route->page()->parentWidget();
        EXPECT_EQ(route->animationStatus(), RouteAnimationStatus::forward);

        // Halfway in time is halfway in value; the effect is eased.
        time.advance(Millis(c.in / 2));
        // The tolerance leaves room for a frame that falls slightly off the halfway time: 16 ms of
        // 260 is about 0.06.
        EXPECT_NEAR(route->animationValue(), 0.5, 0.07);
        // Computed from the value the route reports, not from the clock, so the layer is compared
        // with the frame really shown. If the eased value were 0.75, a page from the right would
        // stand at x = 200 of 800.
        const double shown = ease(c.transition.easing, route->animationValue());
        switch (c.transition.effect) {
        case RouteTransition::Effect::slideFromRight: EXPECT_NEAR(layer->x(), 800 * (1 - shown), 1.0); break;
        case RouteTransition::Effect::slideUp: EXPECT_NEAR(layer->y(), 600 * (1 - shown), 1.0); break;
        // Fading works through an opacity effect on the layer, which exists only while the
        // transition runs.
        case RouteTransition::Effect::fade: {
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(layer->graphicsEffect());
            ASSERT_NE(effect, nullptr);
            EXPECT_NEAR(effect->opacity(), shown, 0.01);
            break;
        }
        case RouteTransition::Effect::none: break;
        }
        // It follows the root's size while it moves.
        root->resize(700, 500);
        EXPECT_EQ(layer->size(), QSize(700, 500));
        time.advance(Millis(c.in));
        EXPECT_EQ(route->animationValue(), 1.0);
        EXPECT_EQ(route->animationStatus(), RouteAnimationStatus::completed);
        EXPECT_EQ(layer->geometry(), QRect(0, 0, 700, 500));
        // The effect has to be removed at the end, since a widget with one is painted through an
        // offscreen picture.
        EXPECT_EQ(layer->graphicsEffect(), nullptr);

        stack->pop();
        EXPECT_EQ(route->animationStatus(), RouteAnimationStatus::reverse);
        // 20 ms before the end, for example at 180 of 200, something of the route must still be
        // left.
        time.advance(Millis(c.out - 20));
        EXPECT_GT(route->animationValue(), 0.0);
        // Taken while the layer still exists, so the later check can see it deleted.
        QPointer<QWidget> layerGuard(layer);
        time.advance(Millis(20 + 16)); // the frame at or after the end
        EXPECT_EQ(route->animationStatus(), RouteAnimationStatus::dismissed);
        // The whole life of a route in order, with no status skipped or visited twice.
        EXPECT_EQ(statuses, (std::vector{RouteAnimationStatus::forward, RouteAnimationStatus::completed,
                                         RouteAnimationStatus::reverse, RouteAnimationStatus::dismissed}));
        // The handler writes to a vector local to this pass, so it is cut off before the pass
        // ends.
        QObject::disconnect(followed);
        settle();
        EXPECT_FALSE(layerGuard);
        // The next case computes its offsets from 800 and 600, so the size is put back.
        root->resize(800, 600);
    }
}

TEST_F(RouteStackTest, APopMidwayGoesBackFromWhereItGot)
{
    Outcome& out = fresh();
    auto owned = pageRoute(QStringLiteral("/t/page"));
    Route* route = owned.get();
    await(stack->push(std::move(owned)), out);
    time.advance(Millis(130)); // half of 260
    const double reached = route->animationValue();
    stack->pop();
    settle();
    EXPECT_TRUE(out.done); // the push completes at the pop, not at the end of the way out
    // No virtual time has passed since the pop, so the value must be exactly where it was, without
    // a jump to 1 or 0.
    EXPECT_EQ(route->animationValue(), reached);
    // The way back takes a share of its 200 ms equal to the value reached. From 0.5 that is 100
    // ms, so at 84 ms the route is still leaving, and 32 ms later it is gone.
    time.advance(Millis(std::lround(200 * reached) - 16));
    EXPECT_EQ(route->animationStatus(), RouteAnimationStatus::reverse);
    time.advance(Millis(32)); // the frame at or after the end
    EXPECT_EQ(route->animationStatus(), RouteAnimationStatus::dismissed);
}

TEST_F(RouteStackTest, HiddenRoutesBelowAnOpaquePageNeedNotPaint)
{
    Outcome& a = fresh();
    Outcome& b = fresh();
    Outcome& s = fresh();
    Route* first = pushed(pageRoute(QStringLiteral("/x/first")), a);
    // Hiding is done on the layer, so the layer is what the visibility checks look at.
    QWidget* firstLayer = first->page()->parentWidget();
    EXPECT_TRUE(firstLayer->isVisible());

    auto owned = pageRoute(QStringLiteral("/x/second"));
    Route* second = owned.get();
    await(stack->push(std::move(owned)), b);
    time.advance(Millis(100));
    EXPECT_TRUE(firstLayer->isVisible()); // still showing beside the page sliding in
    // 300 ms in all, past the 260 ms of the slide: the second page now covers the first
    // completely, and the first is hidden.
    time.advance(Millis(200));
    EXPECT_FALSE(firstLayer->isVisible());

    // A sheet route is see-through: the page under it stays.
    Route* sheet = pushed(pageRoute(QStringLiteral("/x/sheet"), RouteKind::sheet, RouteTransition::sheetUp()), s);
    EXPECT_TRUE(second->page()->isVisible());
    EXPECT_FALSE(firstLayer->isVisible());
    EXPECT_TRUE(sheet->page()->isVisible());

    // Two pops without time between them: the sheet starts to leave, then the second page under
    // it.
    stack->pop();
    stack->pop();
    EXPECT_TRUE(firstLayer->isVisible()); // shown again as soon as the page above starts to leave
    EXPECT_EQ(second->animationStatus(), RouteAnimationStatus::reverse);
    time.advance(Millis(400));
    settle();
    EXPECT_TRUE(stack->isTop(first));
}

// A part of a page that counts its paints.
class CountedPart final : public QWidget {
public:
    using QWidget::QWidget;
    // Counts calls of paintEvent, so a frame drawn from a stored picture of the widget adds
    // nothing.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(200, 40, 40));
    }
};

TEST_F(RouteStackTest, ARisingSheetPaintsEachPartOnceUntilItIsInPlace)
{
    CountedPart* top = nullptr;
    auto owned = std::make_unique<Route>(QStringLiteral("/t/sheet"), RouteKind::sheet, RouteTransition::sheetUp(), [&top](QWidget* parent) {
        auto* page = new QWidget(parent);
        // The builder runs inside the push and fills in the test's pointer, which is why the
        // pointer is checked right after it.
        top = new CountedPart(page);
        top->setGeometry(0, 0, 800, 60);
        return page;
    });
    Route* route = owned.get();
    root->show();
    // Handles the paints caused by showing the root before the route exists.
    QCoreApplication::processEvents();
    Outcome& out = fresh();
    await(stack->push(std::move(owned)), out);
    ASSERT_NE(top, nullptr);
    // 12 steps of 16 ms make 192 ms, short of the 250 ms way in, so the sheet is still rising
    // after the last one.
    for (int step = 0; step < 12; ++step) {
        time.advance(Millis(16));
        // repaint draws at once, where update would only queue a paint, so every step is a real
        // chance for the part to be painted again.
        root->repaint();
    }
    ASSERT_EQ(route->animationStatus(), RouteAnimationStatus::forward);
    EXPECT_EQ(top->paints, 1) << "painted as it came into view, then shown from the picture at every step";

    time.advance(Millis(300));
    EXPECT_EQ(route->animationStatus(), RouteAnimationStatus::completed);
    root->repaint();
    EXPECT_EQ(top->paints, 2) << "in place, it paints live again";
    // Shows that the stored picture is no longer used: a change in the part alone reaches the
    // screen with one more paint.
    top->update();
    root->repaint();
    EXPECT_EQ(top->paints, 3);

    // On the way out it paints live.
    stack->pop();
    // 48 ms into the 200 ms way out, while the sheet is still moving.
    time.advance(Millis(48));
    root->repaint();
    EXPECT_GT(top->paints, 3);
}

TEST_F(RouteStackTest, KeyboardGoesToTheNewPageAndBackWhenItGoes)
{
    // The button belongs to the root's own content, not to a route, so focus has to come back from
    // the stack to what lies under it.
    auto* field = new QPushButton(QStringLiteral("Open"), root.get());
    field->show();
    // Keyboard focus is given only within the active window, so the window is made active before
    // the button takes it.
    QApplication::setActiveWindow(root.get());
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    Outcome& out = fresh();
    Route* route = pushed(pageRoute(QStringLiteral("/y/page")), out);
    // Focus may rest on the layer itself or on something inside it; both keep the keys with the
    // new page.
    EXPECT_TRUE(route->page()->parentWidget()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == route->page()->parentWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(out.done);
    // No time has been advanced since Escape, so focus returns when the pop happens, not when the
    // way out ends.
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST(AppRoutes, NamedRoutesAndTheirPages)
{
    AnimationDriver::setAnimationsEnabled(false);
    QWidget root;
    root.resize(800, 600);
    root.show();
    RouteStack stack(&root);
    // Makes a page builder for a given name, so every route gets a page that can be recognised
    // afterwards.
    const auto page = [](const char* name) {
        return [name](QWidget* parent) { return labelPage(QString::fromLatin1(name), parent); };
    };
    struct {
        std::unique_ptr<Route> route;
        QString name;
        RouteKind kind;
        RouteTransition transition;
        QString page;
    } cases[] = {
        {slideInLibraryRoute(page("libraryScreen")), QStringLiteral("/library"), RouteKind::page, RouteTransition::fromRight(),
         QStringLiteral("libraryScreen")},
        {stageViewRoute(page("stageView")), QStringLiteral("/stage"), RouteKind::fullScreenDialog, RouteTransition::fade(),
         QStringLiteral("stageView")},
        {librarySharingRoute(page("sharingPage")), routes::kLibrarySharing, RouteKind::page, RouteTransition::fromRight(),
         QStringLiteral("sharingPage")},
        {linkedAccountsRoute(page("accountsPage")), routes::kLinkedAccounts, RouteKind::page, RouteTransition::fromRight(),
         QStringLiteral("accountsPage")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(c.route->name(), c.name);
        EXPECT_EQ(c.route->kind(), c.kind);
        EXPECT_EQ(c.route->transition(), c.transition);
    }
    // The cases above compare these two routes with the constants themselves, so a changed
    // constant would pass there. The literal paths are pinned here.
    EXPECT_EQ(routes::kLibrarySharing, QStringLiteral("/library-sharing"));
    EXPECT_EQ(routes::kLinkedAccounts, QStringLiteral("/linked-accounts"));

    // Each route shows the page its screen's builder makes.
    for (auto& c : cases) {
        // A second loop, because pushing moves the route out of its case and leaves nothing to
        // compare there.
        SCOPED_TRACE(c.name.toStdString());
        Outcome out;
        Route* raw = c.route.get();
        await(stack.push(std::move(c.route)), out);
        QWidget* shown = raw->page();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->objectName(), c.page);
        // Popped and settled within the pass, so the push has finished writing before its local
        // outcome goes.
        stack.pop();
        settle();
        EXPECT_TRUE(out.done);
        EXPECT_EQ(stack.topName(), RouteStack::kRootName);
    }
    AnimationDriver::setAnimationsEnabled(true);
}

// What a push looks like halfway: the library sliding in over a page, and the stage view fading in
// over it, at each window size.
TEST(RouteStackRender, PushesMidwayAtEachWindowSize)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    fc::test::VirtualTime time;
    AnimationDriver driver(time);
    ThemeController controller(driver, app, 1.0);
    controller.setSeed(kBrandSeed, true);
    // Saving a picture does not create missing folders, so the output folder is made first.
    QDir().mkpath(fc::test::outputDir());
    const struct {
        const char* sizeClass;
        QSize size;
    } sizes[] = {{"phone", {390, 844}}, {"medium", {800, 1000}}, {"expanded", {1280, 800}}, {"studio", {1600, 1000}}};
    for (const auto& s : sizes) {
        for (const bool stage : {false, true}) {
            // A new root and stack for every picture, so nothing from the previous size or route
            // can show.
            QWidget root;
            setThemeScope(&root, &controller);
            // The stack below is built without a driver, unlike the fixture's; this scope is what
            // ties its transitions to the virtual clock.
            setAnimationScope(&root, &driver);
            root.setProperty("reduceMotion", false);
            root.setAutoFillBackground(true);
            root.resize(s.size);
            // The root's own content: a page in a lighter surface, so the edge of the one coming in shows.
            auto* home = new QLabel(QStringLiteral("Home page under the routes"), &root);
            home->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            home->setMargin(24);
            home->setStyleSheet(QStringLiteral("background: %1; color: %2; font-size: 20px;")
                                    .arg(QColor::fromRgba(controller.theme().colors.surfaceContainerHigh).name(),
                                         QColor::fromRgba(controller.theme().colors.onSurface).name()));
            home->setGeometry(root.rect());
            RouteStack stack(&root);
            root.show();
            Outcome out;
            const Route::PageBuilder page = [stage](QWidget* parent) {
                return labelPage(QLatin1String(stage ? "Stage view" : "Library"), parent);
            };
            await(stack.push(stage ? stageViewRoute(page) : slideInLibraryRoute(page)), out);
            // Both times are whole 16 ms frames and about 43 % of the way in: 96 of 220 ms for the
            // fade, 112 of 260 ms for the slide.
            time.advance(Millis(stage ? 96 : 112));
            EXPECT_EQ(stack.top()->animationStatus(), RouteAnimationStatus::forward);
            EXPECT_TRUE(root.grab().save(QDir(fc::test::outputDir())
                                             .filePath(QStringLiteral("route-%1-midway-%2.png")
                                                           .arg(QLatin1String(stage ? "stage" : "library"),
                                                                QLatin1String(s.sizeClass)))));
            time.advance(Millis(300));
            // Only the library is also pictured in place; the stage view has just its midway
            // picture.
            if (!stage) {
                EXPECT_TRUE(root.grab().save(QDir(fc::test::outputDir())
                                                 .filePath(QStringLiteral("route-library-in-%1.png").arg(QLatin1String(s.sizeClass)))));
            }
            // The push must complete before the outcome, the stack and the root go at the end of
            // the pass.
            stack.pop();
            time.advance(Millis(300));
            settle();
        }
    }
    // The style sheet belongs to the whole application, so it is cleared for the tests that run
    // after this one.
    app->setStyleSheet(QString());
}

} // namespace

TEST(AppOrientationDisplay, APhoneDisplayHasItsShortestSideBelow600LogicalPixels)
{
    // Width and height are in device pixels. Divided by the ratio they give the logical size, and
    // the shorter side decides: 1170 / 3 = 390 is below 600.
    struct Case {
        double ratio, width, height;
        bool phone;
    };
    const Case cases[] = {
        {3, 1170, 2532, true},   // 390 logical
        {2, 1200, 2400, false},  // 600 logical: not a phone
        {1, 1920, 1080, false},
        {2, 2532, 1170, true},   // landscape: the shortest side counts
        {0, 1170, 2532, false},  // an unknown ratio
        {3, 0, 2532, false},
        {3, 1170, -1, false},
    };
    // A ratio or side that is zero or negative is never taken for a phone, so unusable display
    // data gives false.
    for (const Case& c : cases)
        EXPECT_EQ(AppOrientation::isPhoneDisplay(c.ratio, c.width, c.height), c.phone) << c.ratio << " " << c.width << "x" << c.height;
    // syncDevice stores its answer for phoneDisplay to read, and a later call replaces it: a phone
    // first, then a display whose shortest side is 1080.
    AppOrientation::syncDevice(3, 1170, 2532);
    EXPECT_TRUE(AppOrientation::phoneDisplay());
    AppOrientation::syncDevice(1, 1920, 1080);
    EXPECT_FALSE(AppOrientation::phoneDisplay());
}
