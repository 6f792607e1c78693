// The basic components in an offscreen window, themed and animated through the root's scopes, with
// virtual time driving every animation.
#include "ui/components/app_card.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/app_mark.h"
#include "ui/components/app_min_tap_target.h"
#include "ui/components/app_pill.h"
#include "ui/components/icons.h"
#include "ui/components/pop_scale.h"
#include "ui/components/loading/skeleton_list.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/motion.h"
#include "ui/theme/theme_controller.h"
#include "virtual_time.h"

#include <QAccessible>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace fc::ui;
using fc::Millis;

namespace {

// A config built up from its defaults (this compiler warns on designated initializers that skip
// members).
template <class Config>
Config with(const std::function<void(Config&)>& set)
{
    // Starts from the defaults Config gives itself, and the callback changes the fields it names.
    // Callers have to spell out the type, as in with<AppPillConfig>, because a lambda does not let
    // the compiler deduce Config through std::function.
    Config config;
    set(config);
    return config;
}

// Members are destroyed in reverse order, so the order here matters: root goes first and takes the
// widgets still parented to it, while the theme, the driver and the clock it was scoped to still
// exist. Moving root above them would leave widgets behind with dead scopes during teardown.
struct Components : ::testing::Test {
    Components()
    {
        theme.setSeed(kBrandSeed, true);
        setThemeScope(&root, &theme);
        setAnimationScope(&root, &driver);
        // The skeleton stops pulsing when this property turns true, so it is set to false here for
        // tests that expect motion, and one test flips it on the live window.
        root.setProperty("reduceMotion", false);
        root.resize(600, 800);
        // The layout installs itself on root and belongs to it; add() reaches it again through
        // root.layout().
        new QVBoxLayout(&root);
        root.show();
    }

    // Adding to the layout makes root the parent, so a widget is freed with root unless the test
    // deletes it earlier. Events are processed before returning so that pending layout work is
    // done and callers can read sizes and positions at once.
    template <class W>
    W* add(W* widget)
    {
        root.layout()->addWidget(widget);
        widget->show();
        QCoreApplication::processEvents();
        return widget;
    }

    fc::test::VirtualTime time;
    AnimationDriver driver{time};
    ThemeController theme{driver, nullptr, 1.0};
    QWidget root;
};

// Records where presses land.
class PressProbe final : public QWidget {
public:
    // A fixed size keeps the surrounding layout from stretching the probe, which the exact
    // geometry checks depend on.
    explicit PressProbe(QSize size) { setFixedSize(size); }
    QList<QPointF> presses;

protected:
    // The position is relative to the probe itself, so the list shows where a redirected press
    // arrives in the child's own coordinates.
    void mousePressEvent(QMouseEvent* event) override { presses.append(event->position()); }
};

using BasicComponentsTest = Components;

TEST_F(BasicComponentsTest, PillsAreButtonsOnlyWithAnActionAndAnnounceTheSelectedTone)
{
    // Role follows the action and not the tone, while the selected state needs both: the third row
    // has the selected tone but no action, and must report plain static text that is not selected.
    const struct {
        AppPillTone tone;
        bool tappable;
        QAccessible::Role role;
        bool selected;
    } cases[] = {
        {AppPillTone::selected, true, QAccessible::Button, true},
        {AppPillTone::neutral, true, QAccessible::Button, false},
        {AppPillTone::selected, false, QAccessible::StaticText, false},
        {AppPillTone::success, false, QAccessible::StaticText, false},
    };
    for (const auto& c : cases) {
        int taps = 0;
        AppPillConfig config;
        config.label = QStringLiteral("Waltz");
        config.tone = c.tone;
        // Without this the callback stays empty, and that emptiness is what makes a pill inert in
        // this test.
        if (c.tappable)
            config.onTap = [&taps] { ++taps; };
        auto* pill = add(new AppPill(config));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pill->frame());
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), c.role);
        EXPECT_EQ(a->state().selected, c.selected);
        EXPECT_EQ(a->state().selectable, c.selected); // a neutral pill says nothing about selection
        EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Waltz"));
        EXPECT_EQ(pill->tapTarget() != nullptr, c.tappable);
        if (c.tappable) {
            EXPECT_GE(pill->tapTarget()->height(), 48);
            // The tap target and the pill are one node.
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(pill->tapTarget());
            EXPECT_EQ(box->role(), QAccessible::Button);
            EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Waltz"));
            EXPECT_EQ(box->state().selected, c.selected);
            // With no children under the box, a screen reader does not meet the same pill a second
            // time inside its own tap target.
            EXPECT_EQ(box->childCount(), 0);
            QTest::mouseClick(pill->tapTarget(), Qt::LeftButton, {}, QPoint(2, 1)); // outside the 32-high pill
            // The second of the two taps: the mouse click goes through the box and this one
            // through the frame's accessible interface, and both have to end in the same onTap.
            a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            EXPECT_EQ(taps, 2);
        }
        EXPECT_EQ(pill->frame()->colors(), appPillColors(theme.theme(), c.tone));
        // The callback refers to this pass's taps, so the pill is deleted before that variable
        // goes out of scope.
        delete pill;
    }
}

TEST_F(BasicComponentsTest, PillLabelsShrinkWithAnEllipsisAndChipsAlwaysTap)
{
    auto* pill = add(new AppPill(with<AppPillConfig>([&](AppPillConfig& c) { c.label = QStringLiteral("Viennese Waltz from the long playlist"); c.dense = true; })));
    // Resizing the frame directly, after it was laid out with more room, checks that the shown
    // label follows the current width. Only the ellipsis at the end is checked, since how many
    // letters fit depends on the font.
    pill->frame()->resize(90, pill->frame()->height());
    EXPECT_TRUE(pill->frame()->shownLabel().endsWith(QChar(0x2026)));

    int edits = 0;
    auto* chip = add(new AppEditableChip(with<AppEditableChipConfig>([&](AppEditableChipConfig& c) { c.label = QStringLiteral("3:00"); c.onTap = [&edits] { ++edits; }; c.selected = true; })));
    // No icon was configured, so the mark takes up no space.
    EXPECT_EQ(chip->frame()->metrics().markSize, 0);
    EXPECT_EQ(chip->frame()->colors(), editableChipColors(theme.theme(), true));
    EXPECT_GE(chip->tapTarget()->height(), 48);
    // The click lands on the frame, not on the box around it, and must count once even though both
    // can receive presses.
    QTest::mouseClick(chip->frame(), Qt::LeftButton);
    EXPECT_EQ(edits, 1);
}

TEST_F(BasicComponentsTest, MinTapTargetCentresTheChildAndRedirectsPresses)
{
    auto* probe = new PressProbe({20, 20});
    auto* target = add(new AppMinTapTarget(probe));
    EXPECT_EQ(target->size(), QSize(48, 48));
    // Centring gives (48 - 20) / 2 = 14 on both axes, so the child covers 14 to 33.
    EXPECT_EQ(probe->geometry(), QRect(14, 14, 20, 20));
    // Both points miss the child. (0, 0) is moved to (14, 14) in the box, which is (0, 0) in the
    // child. For (47, 30) the x is pulled back to the last column, 33 - 14 = 19, while y already
    // lies within the child's rows and becomes 30 - 14 = 16.
    for (const QPointF at : {QPointF(0, 0), QPointF(47, 30)}) {
        // The event is built by hand with its local, window and global positions all derived from
        // the same point, so they agree whichever one the redirection reads.
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapTo(&root, at), target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, {});
        QCoreApplication::sendEvent(target, &press);
        // The button that changed is the left one, but none is held any more, hence NoButton for
        // the held buttons.
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapTo(&root, at), target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, {});
        QCoreApplication::sendEvent(target, &release);
    }
    // The top-left corner reaches the child's top-left; the right edge its last pixel column.
    EXPECT_EQ(probe->presses, (QList<QPointF>{{0, 0}, {19, 16}}));

    // A button that is pressed from the box's corner clicks.
    auto* button = new QPushButton(QStringLiteral("+"));
    button->setFixedSize(24, 24);
    auto* buttonTarget = add(new AppMinTapTarget(button));
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The button covers 12 to 35 on both axes, since (48 - 24) / 2 = 12, so (1, 46) misses it both
    // ways. A QPushButton clicks only if the release lands on it too, so the release must be
    // redirected as well as the press.
    QTest::mouseClick(buttonTarget, Qt::LeftButton, {}, QPoint(1, 46));
    EXPECT_EQ(clicked.size(), 1);

    // A larger child keeps its size; an empty box is 48 × 48.
    EXPECT_EQ(add(new AppMinTapTarget(new PressProbe({60, 30})))->size(), QSize(60, 48));
    EXPECT_EQ(add(new AppMinTapTarget(nullptr))->size(), QSize(48, 48));
}

TEST_F(BasicComponentsTest, CardsTapOnlyWithAnAction)
{
    int taps = 0;
    auto* inert = add(new AppCard(new QLabel(QStringLiteral("Inert"))));
    auto* card = add(new AppCard(new QLabel(QStringLiteral("Open")), with<AppCardConfig>([&](AppCardConfig& c) { c.onTap = [&taps] { ++taps; }; })));
    QTest::mouseClick(inert, Qt::LeftButton);
    QTest::mouseClick(card, Qt::LeftButton);
    // A plain QLabel ignores mouse presses, so Qt passes them up to its parent, and the card still
    // sees the tap.
    QTest::mouseClick(card->child(), Qt::LeftButton); // through the content
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(inert->cursor().shape(), Qt::ArrowCursor);

    // To assistive technology a card with an action is a button that presses like a tap.
    QAccessibleInterface* tappable = QAccessible::queryAccessibleInterface(card);
    // Stops the test here, since the lines below use the pointer.
    ASSERT_NE(tappable, nullptr);
    EXPECT_EQ(tappable->role(), QAccessible::Button);
    ASSERT_NE(tappable->actionInterface(), nullptr);
    tappable->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 3);
    EXPECT_NE(QAccessible::queryAccessibleInterface(inert)->role(), QAccessible::Button);

    // repaint() paints at once and not on a later event, so the painting code has run before the
    // colour is read.
    card->repaint();
    EXPECT_EQ(card->surfaceColor(), theme.theme().colors.surfaceContainer);
}

TEST_F(BasicComponentsTest, EmptyStateShowsOnlyWhatItIsGiven)
{
    // An empty string and a missing message must both end without a message block, and the circle
    // depends on the size alone: 72 for regular, 48 for compact.
    const struct {
        AppEmptyStateSize size;
        std::optional<QString> message;
        int actions;
        int circle;
        bool hasMessage;
    } cases[] = {
        {AppEmptyStateSize::regular, QStringLiteral("Add songs from the library."), 2, 72, true},
        {AppEmptyStateSize::compact, QStringLiteral(""), 0, 48, false},
        {AppEmptyStateSize::compact, std::nullopt, 1, 48, false},
    };
    for (const auto& k : cases) {
        QList<QWidget*> actions;
        for (int i = 0; i < k.actions; ++i)
            actions.append(new QPushButton(QStringLiteral("Action %1").arg(i)));
        auto* empty = add(new AppEmptyState(with<AppEmptyStateConfig>([&](AppEmptyStateConfig& c) { c.icon = icons::kQueueMusic; c.title = QStringLiteral("Nothing queued"); c.message = k.message; c.actions = actions; c.size = k.size; c.maxWidth = 420; })));
        EXPECT_EQ(empty->iconCircle()->width(), k.circle);
        EXPECT_EQ(empty->titleBlock()->text(), QStringLiteral("Nothing queued"));
        EXPECT_EQ(empty->messageBlock() != nullptr, k.hasMessage);
        EXPECT_EQ(empty->actionsRow() != nullptr, k.actions > 0);
        // The window is 600 wide, so the limit that counts here is maxWidth and not the space
        // available.
        EXPECT_LE(empty->panel()->width(), 420);
        delete empty;
    }
    // An empty message leaves no gap: the panel is as tall as one without a message.
    auto* none = add(new AppEmptyState(with<AppEmptyStateConfig>([&](AppEmptyStateConfig& c) { c.icon = icons::kInbox; c.title = QStringLiteral("Empty"); })));
    // This optional holds a value, a null string, unlike the one above, which holds nothing.
    auto* blank = add(new AppEmptyState(with<AppEmptyStateConfig>([&](AppEmptyStateConfig& c) { c.icon = icons::kInbox; c.title = QStringLiteral("Empty"); c.message = QString(); })));
    QCoreApplication::processEvents();
    // Size hints are compared and not actual heights, because the shared layout may stretch either
    // widget.
    EXPECT_EQ(none->panel()->sizeHint().height(), blank->panel()->sizeHint().height());
}

TEST_F(BasicComponentsTest, SkeletonPulsesBackAndForthAndRestsWithReducedMotion)
{
    auto* skeleton = add(new SkeletonList(6));
    // Six rows of 40 and five gaps of 12 make 300, the same sum skeletonRowsHeight uses; the list
    // adds 16 to that, giving 316.
    EXPECT_EQ(skeleton->sizeHint().height(), 16 + 6 * 40 + 5 * 12);
    ASSERT_TRUE(skeleton->isPulsing());
    EXPECT_DOUBLE_EQ(skeleton->opacity(), kSkeletonMinOpacity);
    // Maps eased progress to opacity: 0 gives the minimum and 1 the maximum.
    const auto opacityAt = [](double eased) { return kSkeletonMinOpacity + (kSkeletonMaxOpacity - kSkeletonMinOpacity) * eased; };
    time.advance(Millis(544));
    // One leg, from bottom to top, lasts 1100 ms, so 544 ms is a little short of halfway up.
    EXPECT_DOUBLE_EQ(skeleton->opacity(), opacityAt(ease(Easing::easeInOutCubic, 544.0 / 1100)));
    time.advance(Millis(560)); // 1104: just past the top, on the way down
    // The way down mirrors the way up: 1104 - 1100 = 4 ms into the second leg, so the eased value
    // is taken away from 1.
    EXPECT_DOUBLE_EQ(skeleton->opacity(), opacityAt(1 - ease(Easing::easeInOutCubic, 4.0 / 1100)));
    time.advance(Millis(1104)); // 2208: back at the bottom, rising again
    // Two legs make 2200 ms, which leaves 8 ms of the next rise.
    EXPECT_DOUBLE_EQ(skeleton->opacity(), opacityAt(ease(Easing::easeInOutCubic, 8.0 / 1100)));

    // Qt delivers a dynamic property change immediately, so the skeleton has to have stopped by
    // the next line without the event loop running.
    root.setProperty("reduceMotion", true);
    EXPECT_FALSE(skeleton->isPulsing());
    EXPECT_DOUBLE_EQ(skeleton->opacity(), kSkeletonRestOpacity);
    // Time goes on while the opacity holds, which shows that the animation has stopped and not
    // merely been set to the rest value once.
    time.advance(Millis(500));
    EXPECT_DOUBLE_EQ(skeleton->opacity(), kSkeletonRestOpacity);
    root.setProperty("reduceMotion", false);
    EXPECT_TRUE(skeleton->isPulsing());
}

TEST_F(BasicComponentsTest, PopRestartsOnASecondTriggerAndStopsListeningWhenRemoved)
{
    // Both triggers outlive pop, which is deleted before the test ends.
    PopTrigger trigger, other;
    auto* pop = add(new PopScale(&trigger, 1.05, new QLabel(QStringLiteral("Jive"))));
    trigger.notify();
    time.advance(Millis(96)); // just past the peak at 42 %
    // 96 / 220 is about 0.436, a little beyond the peak at 0.42.
    EXPECT_DOUBLE_EQ(pop->scale(), popScaleAt(96.0 / 220, 1.05));
    time.advance(Millis(4));
    trigger.notify(); // at 100 ms: from the start again
    time.advance(Millis(16));
    // Had the second trigger not restarted the pop, the progress here would be 116 / 220 instead
    // of 16 / 220.
    EXPECT_DOUBLE_EQ(pop->scale(), popScaleAt(16.0 / 220, 1.05));
    // Now 216 ms into the restarted pop, still short of 220; the 8 ms added below make 224 and end
    // it.
    time.advance(Millis(200));
    EXPECT_TRUE(pop->isPopping());
    time.advance(Millis(8));
    EXPECT_FALSE(pop->isPopping());
    EXPECT_DOUBLE_EQ(pop->scale(), 1.0);

    pop->setTrigger(&other);
    // The old trigger must have been let go when the new one was set.
    trigger.notify();
    EXPECT_FALSE(pop->isPopping());
    pop->hide();
    other.notify(); // not on screen
    EXPECT_FALSE(pop->isPopping());
    pop->show();
    delete pop;
    other.notify(); // removed: nothing listens
    // Deleting the widget must leave nothing scheduled on the virtual clock.
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(BasicComponentsTest, MarkIsDecorationAndGlowsOnlyWithAHalo)
{
    auto* plain = add(new AppMark(26));
    auto* halo = add(new AppMark(64, true));
    EXPECT_EQ(plain->size(), QSize(26, 26));
    EXPECT_EQ(plain->graphicsEffect(), nullptr);
    ASSERT_NE(halo->graphicsEffect(), nullptr);
    // The effect needs more room than the mark's own 64 pixels, so the glow reaches past its
    // edges.
    EXPECT_GT(halo->graphicsEffect()->boundingRectFor(QRectF(0, 0, 64, 64)).width(), 64);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(halo)->state().invisible);
}

} // namespace
