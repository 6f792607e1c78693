// Shared main() of every test binary: a headless Qt application around GoogleTest.
//
// gtest_discover_tests runs the binaries at build time without the tests' environment,
// so the headless defaults are set here when the caller has not chosen otherwise.
#ifdef FC_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "test_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <execinfo.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool g_endWithoutLibraryExitHandlers = false;

// A crash, above all one that comes while the process ends after every test passed, leaves only
// "SegFault" in the runner's log. The stack of the thread that crashed says where it came from.
void printStackAndDie(int signal)
{
    static constexpr char kHeader[] = "\n*** fatal signal; the stack of the thread that received it:\n";
    (void)!::write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    ::raise(signal); // the handler was reset on entry: this ends the process as the signal would
}

void printStacksOnCrashes()
{
    void* warmUp[1];
    ::backtrace(warmUp, 1); // loads the unwinder now, not inside a crashed process
    struct sigaction action = {};
    action.sa_handler = printStackAndDie;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        ::sigaction(signal, &action, nullptr);
}

} // namespace

void fc::test::endWithoutLibraryExitHandlers()
{
    g_endWithoutLibraryExitHandlers = true;
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The test runner's marker: platform back ends that would reach the desktop stay silent under it.
    ::setenv("FLOORCAST_TEST_RUNNER", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    printStacksOnCrashes();
#ifdef FC_TEST_MODULE_DIR
    // The application's modules sit beside its executable; a test binary finds them here.
    TestApplication::addLibraryPath(QStringLiteral(FC_TEST_MODULE_DIR));
#endif
    int result = 0;
    {
        TestApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (g_endWithoutLibraryExitHandlers) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
