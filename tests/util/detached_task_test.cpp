// Detached tasks: what escapes them reaches the failure handler, whenever it escapes.
#include "util/detached_task.h"
#include "util/log.h"

#include <QCoreApplication>
#include <QObject>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace fc {

// Lets a test decide when a waiting task goes on. Q_OBJECT needs the code generated by moc, which
// is why the .moc file is included at the end.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

namespace {

struct Failure {
    QString what;
    QString context;
};

// Throws either before the first suspension or after the gate opens. As this is a coroutine, even
// the early exception ends up in the task and not with the caller.
QCoro::Task<int> failAt(Gate* gate, bool beforeWaiting)
{
    if (beforeWaiting)
        throw std::runtime_error("refused at once");
    co_await qCoro(gate, &Gate::opened);
    throw std::runtime_error("refused later");
}

QCoro::Task<> finishAfter(Gate* gate, bool* finished)
{
    co_await qCoro(gate, &Gate::opened);
    *finished = true;
}

class DetachedTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler is global and captures this, so TearDown has to remove it before the fixture
        // is destroyed.
        setDetachedFailureHandler([this](const std::exception_ptr& error, const QString& context) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                failures.push_back({QString::fromUtf8(e.what()), context});
            }
        });
    }
    void TearDown() override { setDetachedFailureHandler({}); }

    std::vector<Failure> failures;
    Gate gate;
};

// The first task has failed by the time startDetached returns, so its failure is checked without
// running the event loop.
TEST_F(DetachedTaskTest, AFailureReachesTheHandlerWithItsContextWhenEverItEscapes)
{
    startDetached(failAt(&gate, true), QStringLiteral("first"));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].what, "refused at once");
    EXPECT_EQ(failures[0].context, "first");

    startDetached(failAt(&gate, false), QStringLiteral("second"));
    EXPECT_EQ(failures.size(), 1u) << "still waiting";
    emit gate.opened();
    QCoreApplication::processEvents(); // the awaiting side resumes from the event loop
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1].what, "refused later");
    EXPECT_EQ(failures[1].context, "second");
}

TEST_F(DetachedTaskTest, ATaskThatEndsWellReportsNothing)
{
    bool finished = false;
    startDetached(finishAfter(&gate, &finished), QStringLiteral("quiet"));
    emit gate.opened();
    QCoreApplication::processEvents();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(failures.empty());
}

// Uses no fixture, so no handler is set. The capture must exist before the task starts, because
// the failure is logged at once.
TEST(DetachedTask, WithoutAHandlerTheFailureIsLogged)
{
    log::LogCapture logs;
    Gate gate;
    startDetached(failAt(&gate, true), QStringLiteral("store write"));
    EXPECT_EQ(logs.withTag("[task]"), QStringList{"[task] store write failed: refused at once"});
}

} // namespace
} // namespace fc

#include "detached_task_test.moc"
