// main() of the crash tests. Unlike the shared test main it makes the client's own application class
// (CrashReportingApplication), so exceptions thrown from slots reach the real notify() guard, and it
// installs a recording message handler before the crash hooks, so the tests can see that Qt messages
// still reach the handler that was there before.
#include "crash_test_support.h"

#include "services/crash/crash_reporting.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdlib>

#include <gtest/gtest.h>

namespace fc::test {

namespace {
QMutex g_mutex;
QStringList g_messages;

void recordingHandler(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_messages.append(message);
    }
    const QByteArray text = qFormatLogMessage(QtInfoMsg, context, message).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
}
} // namespace

QStringList earlierHandlerMessages()
{
    QMutexLocker lock(&g_mutex);
    return g_messages;
}

} // namespace fc::test

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qInstallMessageHandler(fc::test::recordingHandler);
    fc::CrashReportingApplication<QCoreApplication> app(argc, argv);
    fc::installCrashHooks();
    return RUN_ALL_TESTS();
}
