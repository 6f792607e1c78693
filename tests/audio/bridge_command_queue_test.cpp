// The bridge command queue against a fake sender that holds each command until the test answers
// it: order, one command in flight, keyed coalescing, clearing and failing sends.
#include "audio/bridges/bridge_command_queue.h"

#include "services/task_probe.h"

#include <gtest/gtest.h>

#include <coroutine>
#include <set>
#include <stdexcept>

namespace fc::audio {
namespace {

using protocol::Json;

// Drives the queue by hand on one thread, without an event loop. Each send runs until the fake
// sender's coroutine suspends, and answering resumes it inside the call, so a test can check the
// state on the very next line. Three views are compared: the commands still waiting in the queue,
// those the sender has received, and what each caller got back. The small builders make commands
// with a key, which may replace one another while they wait, and commands without one.
BridgeCommand volume(double value)
{
    Json body = Json::object();
    body["volume"] = value;
    return BridgeCommand::of(QStringLiteral("volume"), body);
}

// A second key beside volume, so that the tests can have two keyed commands waiting that must not
// replace each other.
BridgeCommand rate(double value)
{
    Json body = Json::object();
    body["rate"] = value;
    return BridgeCommand::of(QStringLiteral("rate"), body);
}

BridgeCommand plain(const char* name)
{
    return BridgeCommand::of(QString::fromLatin1(name));
}

// Sends nothing anywhere: records each command and completes it when the test answers (or at once
// once it answers automatically). Commands named in `refused` answer false; those in `throwsAtOnce`
// raise before giving a task, those in `throwsLater` raise when answered.
class FakeSender {
public:
    // These sets hold the command's text, body included, so a test can refuse volume 0.3 and still
    // accept 0.5.
    std::set<QString> refused;
    std::set<QString> throwsAtOnce;
    std::set<QString> throwsLater;

    // The function keeps a pointer to this sender, so the sender must outlive the queue; the tests
    // declare it first for that reason.
    BridgeCommandQueue::SendFunction function()
    {
        // A plain function that passes on reply's task, not a coroutine itself. That is why the
        // throw below leaves the call directly; in a coroutine it would be stored in the task. The
        // command is recorded first, so sent() lists it even when it raises.
        return [this](BridgeCommand command) -> QCoro::Task<bool> {
            m_sent.push_back(command.text());
            if (throwsAtOnce.contains(command.text()))
                throw std::runtime_error("refused at once");
            return reply(this, command.text());
        };
    }

    // Answers the command in flight, and every later one as it arrives.
    void answerAll()
    {
        // Set before resuming: the queue may send its next command inside resume(), and that one
        // must already find the automatic mode or it would be held.
        m_automatic = true;
        if (m_waiting) {
            auto waiting = std::exchange(m_waiting, nullptr);
            waiting.resume();
        }
    }
    // Answers the command in flight only.
    void answerOne()
    {
        // The handle is cleared before resuming, not after. The next command can arrive during
        // resume() and store its own handle here, which a later clearing would lose.
        if (m_waiting)
            std::exchange(m_waiting, nullptr).resume();
    }

    const std::vector<QString>& sent() const { return m_sent; }

private:
    // Suspends the reply until a test answers, or not at all in automatic mode. There is room for
    // one handle only, which relies on the queue keeping one command in flight.
    struct Hold {
        FakeSender* sender;
        bool await_ready() const noexcept { return sender->m_automatic; }
        void await_suspend(std::coroutine_handle<> handle) { sender->m_waiting = handle; }
        void await_resume() const noexcept {}
    };

    // Static, with the text taken by value: both arguments are kept in the coroutine's frame,
    // while the command they came from is gone once the sending function returns.
    static QCoro::Task<bool> reply(FakeSender* sender, QString text)
    {
        Hold hold{sender};
        co_await hold;
        // Checked after the hold, so this error is raised inside the coroutine and reaches the
        // queue only when it awaits the task.
        if (sender->throwsLater.contains(text))
            throw std::runtime_error("failed later");
        co_return !sender->refused.contains(text);
    }

    std::vector<QString> m_sent;
    std::coroutine_handle<> m_waiting;
    bool m_automatic = false;
};

std::vector<QString> texts(const std::vector<BridgeCommand>& commands)
{
    std::vector<QString> result;
    for (const auto& command : commands)
        result.push_back(command.text());
    return result;
}

using Outcome = std::shared_ptr<test::TaskOutcome<bool>>;

// An empty entry means the caller is still waiting, which differs from an answer of false. An
// error in any outcome fails the test, since the queue must report trouble as false.
std::vector<std::optional<bool>> resultsOf(const std::vector<Outcome>& outcomes)
{
    std::vector<std::optional<bool>> results;
    for (const auto& outcome : outcomes) {
        EXPECT_FALSE(outcome->error);
        results.push_back(outcome->done ? outcome->value : std::nullopt);
    }
    return results;
}

TEST(BridgeCommandQueue, KeyedCommandsCoalesceOnlyWithinTheTrailingRunOfWaitingKeyedCommands)
{
    const QString vol5 = volume(0.5).text();
    const QString vol3 = volume(0.3).text();
    const QString rate11 = rate(1.1).text();
    struct Case {
        const char* name;
        BridgeCommand inFlight;
        std::vector<BridgeCommand> sends; // while inFlight waits for its answer
        std::set<QString> refused;
        std::vector<QString> pending;     // after the sends
        std::vector<QString> sent;        // once everything is answered
        std::vector<std::optional<bool>> results; // inFlight's, then each send's
    };
    // A replaced caller gets the answer of the command that took its place. In the first case
    // volume 0.3 is refused, so all three volume callers get false; in the third, 0.3 is accepted,
    // so the caller of 0.5 gets true while the refused rate gets false. In the second case pause
    // stands between the volumes, and merging across it would change the order of effects.
    const Case cases[] = {
        {"three volumes collapse into the last", plain("play"), {volume(0.1), volume(0.2), volume(0.3)}, {vol3}, {vol3},
         {"play", vol3}, {true, false, false, false}},
        {"a command without a key stops the search", plain("play"), {volume(0.5), plain("pause"), volume(0.2)}, {},
         {vol5, "pause", volume(0.2).text()}, {"play", vol5, "pause", volume(0.2).text()}, {true, true, true, true}},
        {"the new volume takes the old one's place ahead of the rate", plain("play"), {volume(0.5), rate(1.1), volume(0.3)},
         {rate11}, {vol3, rate11}, {"play", vol3, rate11}, {true, true, false, true}},
        {"the command in flight is never replaced", volume(0.5), {volume(0.6)}, {}, {volume(0.6).text()},
         {vol5, volume(0.6).text()}, {true, true}},
        {"commands without a key never merge", plain("play"), {plain("pause"), plain("pause")}, {}, {"pause", "pause"},
         {"play", "pause", "pause"}, {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSender sender;
        sender.refused = c.refused;
        BridgeCommandQueue queue(sender.function());

        std::vector<Outcome> outcomes{test::startTask(queue.send(c.inFlight))};
        // Sent at once, and no longer waiting.
        EXPECT_EQ(sender.sent(), std::vector<QString>{c.inFlight.text()});
        EXPECT_TRUE(queue.pending().empty());
        // The sender is still holding the first command, so all of these have to wait and can
        // merge.
        for (const BridgeCommand& command : c.sends)
            outcomes.push_back(test::startTask(queue.send(command)));
        EXPECT_EQ(texts(queue.pending()), c.pending);
        EXPECT_EQ(sender.sent().size(), 1u) << "one command in flight at a time";

        // The whole queue drains inside this call, so the results can be read without waiting.
        sender.answerAll();
        EXPECT_EQ(sender.sent(), c.sent);
        EXPECT_EQ(resultsOf(outcomes), c.results);
        EXPECT_TRUE(queue.pending().empty());
    }
}

TEST(BridgeCommandQueue, AFailingSendGivesFalseAndTheNextCommandStillGoesOut)
{
    // The two ways differ in where the error appears, in the call that should give a task or in
    // awaiting that task; callers must see no difference.
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "raises at once" : "raises later");
        FakeSender sender;
        (atOnce ? sender.throwsAtOnce : sender.throwsLater).insert(QStringLiteral("play"));
        BridgeCommandQueue queue(sender.function());

        const Outcome play = test::startTask(queue.send(plain("play")));
        const Outcome pause = test::startTask(queue.send(plain("pause")));
        sender.answerAll();
        EXPECT_EQ(sender.sent(), (std::vector<QString>{"play", "pause"}));
        EXPECT_EQ(resultsOf({play, pause}), (std::vector<std::optional<bool>>{false, true}));

        // The queue drains again afterwards.
        const Outcome seek = test::startTask(queue.send(plain("seek")));
        // Nothing is answered here because the sender has stayed in automatic mode since
        // answerAll.
        EXPECT_EQ(resultsOf({seek}), (std::vector<std::optional<bool>>{true}));
    }
}

TEST(BridgeCommandQueue, ClearingFailsTheWaitingCallersAndLeavesTheCommandInFlight)
{
    FakeSender sender;
    BridgeCommandQueue queue(sender.function());
    const Outcome play = test::startTask(queue.send(plain("play")));
    const Outcome firstVolume = test::startTask(queue.send(volume(0.4)));
    const Outcome secondVolume = test::startTask(queue.send(volume(0.2)));
    const Outcome pause = test::startTask(queue.send(plain("pause")));

    queue.clear();
    // play has no result yet because the sender still holds it. The first volume was merged into
    // the second, so dropping that single waiting command has to fail both callers.
    EXPECT_EQ(resultsOf({play, firstVolume, secondVolume, pause}),
              (std::vector<std::optional<bool>>{std::nullopt, false, false, false}));
    EXPECT_TRUE(queue.pending().empty());

    // A command given after the clear waits behind the one in flight, which completes with its own
    // answer.
    const Outcome resume = test::startTask(queue.send(plain("resume")));
    // Answers play alone. resume is then sent but held, which shows that it went out because play
    // had completed.
    sender.answerOne();
    EXPECT_EQ(resultsOf({play}), (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(sender.sent(), (std::vector<QString>{"play", "resume"}));
    sender.answerAll();
    EXPECT_EQ(resultsOf({resume}), (std::vector<std::optional<bool>>{true}));
}

TEST(BridgeCommandQueue, AQueueThatGoesAwayFailsItsWaitingCallers)
{
    FakeSender sender;
    auto queue = std::make_unique<BridgeCommandQueue>(sender.function());
    const Outcome play = test::startTask(queue->send(plain("play")));
    const Outcome pause = test::startTask(queue->send(plain("pause")));
    // The queue is destroyed while play is still with the sender and pause has not been sent.
    queue.reset();
    EXPECT_EQ(resultsOf({pause}), (std::vector<std::optional<bool>>{false}));
    // The reply goes on after the queue is gone, and its caller still gets the true answer;
    // finishing a send must therefore not need the queue object.
    sender.answerAll();
    EXPECT_EQ(resultsOf({play}), (std::vector<std::optional<bool>>{true}));
    EXPECT_EQ(sender.sent(), (std::vector<QString>{"play"}));
}

// Pins the text form that the tables and the fake sender's sets above compare with: the name
// alone, or the name, a blank and compact JSON.
TEST(BridgeCommandQueue, CommandsReadAsTheirNameAndBody)
{
    EXPECT_EQ(plain("play").text(), "play");
    EXPECT_EQ(plain("play").key, std::nullopt);
    EXPECT_EQ(volume(0.5).text(), R"(volume {"volume":0.5})");
    EXPECT_EQ(volume(0.5).key, "volume");
    EXPECT_EQ(rate(1.25).key, "rate");
    // Having a body does not give a command a key: this one has an empty object and still gets
    // none.
    EXPECT_EQ(BridgeCommand::of(QStringLiteral("cue-next"), Json::object()).key, std::nullopt);
}

} // namespace
} // namespace fc::audio
