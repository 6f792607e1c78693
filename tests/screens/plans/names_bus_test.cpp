// What a screen reader meets through the desktop's accessibility bus is what each control is and
// does: a control that cannot act (disabled, or the one-of choice already chosen) offers no action
// that the bus would answer with success; a one-of choice is a radio button that chooses once; a
// slider or a stepper gives its value within its range and reads it as said; a per-dance control
// names its dance; no icon font's glyph is read as text; a title renamed in place is a button.
#include "bus_journey_fixture.h"
#include "ui/components/inline_rename_title.h"

#include <QLineEdit>

namespace fc {
namespace {

using test::BusNode;

class NamesOnTheBus : public test::BusJourneyTest {
protected:
    // Signed in with a folder of two songs (3:00 each at the peer), in a room, a new empty round
    // "Standard" open in its editor.
    void openEmptyRound()
    {
        const std::string user = signIn(QStringLiteral("Nora"));
        ASSERT_FALSE(user.empty());
        m_waltz = libraries.addFolder(user, "Waltz");
        libraries.addTrack(user, "Moon River", m_waltz);
        libraries.addTrack(user, "Fascination", m_waltz);
        ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));
        ASSERT_TRUE(drive([&] { return context.library().value() && context.library().value()->tracks().size() == 2; }));
        ASSERT_TRUE(press(QStringLiteral("Plans")));
        ASSERT_TRUE(press(QStringLiteral("New plan")));
        ASSERT_TRUE(press(QStringLiteral("Round")));
        ASSERT_TRUE(type(QStringLiteral("Name this round"), QStringLiteral("Standard")));
        ASSERT_TRUE(press(QStringLiteral("Create")));
        ASSERT_TRUE(node(QStringLiteral("Add dance")));
    }
    void addWaltz()
    {
        ASSERT_TRUE(press(QStringLiteral("Add dance")));
        ASSERT_TRUE(press(QStringLiteral("Waltz"), QStringLiteral("list item")));
        ASSERT_TRUE(press(QStringLiteral("Random from Waltz"), QStringLiteral("list item")));
        ASSERT_TRUE(node(QStringLiteral("More for Waltz")));
    }

    // The shown node whose name starts with `head` (names that carry a changing summary).
    std::optional<BusNode> nodeStarting(const QString& head)
    {
        for (int i = 0; i < 10; ++i) {
            for (const BusNode& n : bus->tree())
                if (n.name.startsWith(head))
                    return n;
            pause();
        }
        dump(head);
        return std::nullopt;
    }

    // A control that cannot act: the bus lists no press or toggle for it, and an attempt fails.
    void expectInert(const BusNode& n)
    {
        SCOPED_TRACE(n.said());
        EXPECT_FALSE(n.offers(QStringLiteral("Press")));
        EXPECT_FALSE(n.offers(QStringLiteral("Toggle")));
        EXPECT_FALSE(bus->act(n, QStringLiteral("Press")));
    }

    static bool readsGlyphs(const BusNode& n)
    {
        for (const QChar c : n.name + n.description)
            if (c.category() == QChar::Other_PrivateUse)
                return true;
        return false;
    }

    static void expectValue(const BusNode& n, double current, double minimum, double maximum)
    {
        SCOPED_TRACE(n.said());
        ASSERT_TRUE(n.value);
        EXPECT_NEAR(n.value->current, current, 1e-6);
        EXPECT_NEAR(n.value->minimum, minimum, 1e-6);
        EXPECT_NEAR(n.value->maximum, maximum, 1e-6);
    }

    std::string m_waltz;
};

TEST_F(NamesOnTheBus, TheRoundEditorsControlsSayWhatTheyAreAndOnlyWhatCanActActs)
{
    ASSERT_NO_FATAL_FAILURE(openEmptyRound());

    // An empty round can be neither queued nor started: both say so, and offer nothing to press.
    for (const char* name : {"Add to queue", "Start now"}) {
        const std::optional<BusNode> button = node(QString::fromUtf8(name), QStringLiteral("push button"));
        ASSERT_TRUE(button) << name;
        EXPECT_FALSE(button->has(QStringLiteral("enabled"))) << name;
        expectInert(*button);
    }
    EXPECT_TRUE(context.player().value().item() == nullptr) << "nothing started";

    // The title is a button whose press starts its rename, as a click does.
    const std::optional<BusNode> title = node(QStringLiteral("Standard"), QStringLiteral("push button"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->description, QStringLiteral("Press to rename"));
    ASSERT_TRUE(bus->act(*title, QStringLiteral("Press")));
    auto* rename = root.findChild<ui::InlineRenameTitle*>();
    ASSERT_NE(rename, nullptr);
    ASSERT_TRUE(drive([&] { return rename->isEditing() && rename->field()->hasFocus(); }));
    key(Qt::Key_Escape);
    EXPECT_FALSE(rename->isEditing());

    // A dance's settings button names its dance, as its "More" does.
    ASSERT_NO_FATAL_FAILURE(addWaltz());
    for (const BusNode& n : bus->tree(false, true))
        EXPECT_NE(n.name, QStringLiteral("Dance settings")) << "a settings button that does not say whose";
    ASSERT_TRUE(press(QStringLiteral("Settings for Waltz"), QStringLiteral("push button")));
    ASSERT_TRUE(node(QStringLiteral("Custom play time for this dance")));

    // Its sheet reads no icon font's glyph; its slider gives the break in seconds within its range,
    // and its stepper, which cannot go below no break, offers no "Less".
    const std::vector<BusNode> sheet = bus->tree();
    for (const BusNode& n : sheet)
        EXPECT_FALSE(readsGlyphs(n)) << n.said() << " reads a glyph";
    const auto in = [&](const QString& name, const QString& role) -> std::optional<BusNode> {
        for (const BusNode& n : sheet)
            if (n.name.startsWith(name) && n.role == role)
                return n;
        return std::nullopt;
    };
    const std::optional<BusNode> breakSlider = in(QStringLiteral("Break after"), QStringLiteral("slider"));
    ASSERT_TRUE(breakSlider);
    expectValue(*breakSlider, 0, 0, 300);
    const std::optional<BusNode> breakStepper = in(QStringLiteral("Break after"), QStringLiteral("spin button"));
    ASSERT_TRUE(breakStepper);
    expectValue(*breakStepper, 0, 0, 300);
    EXPECT_TRUE(breakStepper->offers(QStringLiteral("Increase")));
    const std::optional<BusNode> less = in(QStringLiteral("Less"), QStringLiteral("push button"));
    ASSERT_TRUE(less);
    expectInert(*less);

    // A step up by the bus moves the break by the slider's own step, once.
    ASSERT_TRUE(bus->act(*breakStepper, QStringLiteral("Increase")));
    ASSERT_TRUE(drive([&] {
        for (const BusNode& n : bus->tree())
            if (n.name.startsWith(QStringLiteral("Break after")) && n.role == QStringLiteral("slider"))
                return n.value && n.value->current == 5;
        return false;
    }));
}

TEST_F(NamesOnTheBus, SlidersAndSteppersOfAPlayingSongReadTheirValues)
{
    ASSERT_NO_FATAL_FAILURE(openEmptyRound());
    ASSERT_NO_FATAL_FAILURE(addWaltz());
    ASSERT_TRUE(press(QStringLiteral("Start now")));
    ASSERT_TRUE(drive([&] { return context.player().value().item() && context.player().value().playing(); }));

    // The position: seconds within the song's length, read as a time; an increase seeks 15 s on.
    const std::optional<BusNode> position = node(QStringLiteral("Playback position"), QStringLiteral("slider"));
    ASSERT_TRUE(position);
    ASSERT_TRUE(position->value);
    EXPECT_EQ(position->value->minimum, 0);
    EXPECT_EQ(position->value->maximum, 180);
    EXPECT_TRUE(position->description.endsWith(QStringLiteral(" of 3:00"))) << position->description.toStdString();
    EXPECT_TRUE(position->description.startsWith(QStringLiteral("0:0"))) << position->description.toStdString();
    const Millis before = context.player().value().position();
    ASSERT_TRUE(bus->act(*position, QStringLiteral("Increase")));
    EXPECT_TRUE(drive([&] { return context.player().value().position() >= before + Millis(15'000); }));

    // The split's width: a percentage within the least and the most the console can take.
    const std::optional<BusNode> split = node(QStringLiteral("Now playing and queue width"), QStringLiteral("slider"));
    ASSERT_TRUE(split);
    ASSERT_TRUE(split->value);
    EXPECT_GT(split->value->current, 0);
    EXPECT_LE(split->value->minimum, split->value->current);
    EXPECT_GE(split->value->maximum, split->value->current);
    EXPECT_EQ(split->description, QString::number(split->value->current) + QLatin1Char('%'));

    // The speed, as a slider and as a stepper: the speed itself within 0.70 … 1.30. At normal speed
    // the reset does nothing and offers nothing; a step up by the bus makes it 1.01 once.
    const std::optional<BusNode> speed = node(QStringLiteral("Speed"), QStringLiteral("slider"));
    ASSERT_TRUE(speed);
    expectValue(*speed, 1.0, 0.7, 1.3);
    EXPECT_EQ(speed->description, QStringLiteral("1.00\u00D7"));
    const std::optional<BusNode> stepper = node(QStringLiteral("Speed"), QStringLiteral("spin button"));
    ASSERT_TRUE(stepper);
    expectValue(*stepper, 1.0, 0.7, 1.3);
    const std::optional<BusNode> reset = node(QStringLiteral("Reset speed to 1.00\u00D7"));
    ASSERT_TRUE(reset);
    expectInert(*reset);
    ASSERT_TRUE(bus->act(*stepper, QStringLiteral("Increase")));
    ASSERT_TRUE(drive([&] { return std::abs(context.player().value().speed() - 1.01) < 1e-9; }));
    pause();
    EXPECT_NEAR(context.player().value().speed(), 1.01, 1e-9) << "one step";
    const std::optional<BusNode> moved = node(QStringLiteral("Speed"), QStringLiteral("slider"));
    ASSERT_TRUE(moved);
    expectValue(*moved, 1.01, 0.7, 1.3);
    const std::optional<BusNode> resetNow = node(QStringLiteral("Reset speed to 1.00\u00D7"));
    ASSERT_TRUE(resetNow);
    ASSERT_TRUE(bus->act(*resetNow, QStringLiteral("Press")));
    EXPECT_TRUE(drive([&] { return std::abs(context.player().value().speed() - 1.0) < 1e-9; }));
}

TEST_F(NamesOnTheBus, OneOfChoicesAreRadioButtonsThatChooseOnce)
{
    const std::string user = signIn(QStringLiteral("Nora"));
    ASSERT_FALSE(user.empty());
    ASSERT_TRUE(openRoom(QStringLiteral("Thursday class")));

    // The Playback sheet's tiles: the chosen one offers nothing; another, pressed, reaches the
    // server once and is then the chosen one.
    const std::optional<BusNode> playback = nodeStarting(QStringLiteral("Playback settings"));
    ASSERT_TRUE(playback);
    ASSERT_TRUE(bus->activate(*playback));
    test::settle();
    ASSERT_TRUE(node(QStringLiteral("Repeat song")));
    const auto modes = [&] { return peer.ws().framesOfType("set_playback_mode").size(); };
    const std::optional<BusNode> next = node(QStringLiteral("Continue"));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->role, QStringLiteral("radio button"));
    EXPECT_TRUE(next->has(QStringLiteral("checked")));
    expectInert(*next);
    for (const char* tile : {"Repeat song", "Start over", "Full songs", "Fade out early"})
        EXPECT_TRUE(node(QString::fromUtf8(tile), QStringLiteral("radio button"))) << tile;
    const std::optional<BusNode> repeat = node(QStringLiteral("Repeat song"), QStringLiteral("radio button"));
    ASSERT_TRUE(repeat);
    EXPECT_FALSE(repeat->has(QStringLiteral("checked")));
    ASSERT_TRUE(bus->act(*repeat, QStringLiteral("Press")));
    ASSERT_TRUE(drive([&] { return modes() == 1; }));
    ASSERT_TRUE(drive([&] {
        const std::optional<BusNode> chosen = bus->find(QStringLiteral("Repeat song"), QStringLiteral("radio button"));
        return chosen && chosen->has(QStringLiteral("checked")) && !chosen->offers(QStringLiteral("Press"));
    }));
    pause();
    EXPECT_EQ(modes(), 1u) << "chosen once";
    key(Qt::Key_Escape);
    ASSERT_TRUE(drive([&] { return root.findChildren<ui::ModalOverlay*>().isEmpty(); }));

    // The theme swatches: named by colour and place; the theme's own is chosen and offers nothing;
    // another, pressed, is saved once and becomes the chosen one.
    ASSERT_TRUE(press(QStringLiteral("Profile (Nora)")));
    const std::optional<BusNode> first = node(QStringLiteral("Deep violet, 1 of 13"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->role, QStringLiteral("radio button"));
    EXPECT_TRUE(first->has(QStringLiteral("checked")));
    expectInert(*first);
    const auto saved = [&] { return http.requestsTo("PATCH", "/api/profile/color"); };
    const std::optional<BusNode> pink = node(QStringLiteral("Pink, 4 of 13"), QStringLiteral("radio button"));
    ASSERT_TRUE(pink);
    ASSERT_TRUE(bus->act(*pink, QStringLiteral("Press")));
    ASSERT_TRUE(drive([&] { return saved().size() == 1; }));
    EXPECT_EQ(saved().last().body, "{\"color\":4293675161}");
    ASSERT_TRUE(drive([&] {
        const std::optional<BusNode> chosen = bus->find(QStringLiteral("Pink, 4 of 13"), QStringLiteral("radio button"));
        return chosen && chosen->has(QStringLiteral("checked")) && !chosen->offers(QStringLiteral("Press"));
    }));
    pause();
    EXPECT_EQ(saved().size(), 1);
}

} // namespace
} // namespace fc
