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

#ifdef FC_TEST_ASSISTIVE_BUS
#include <QProcess>
#include <memory>
#include <string_view>
#endif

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

#ifdef FC_TEST_ASSISTIVE_BUS
// The accessibility bus's tests run the application on a display of their own: the offscreen
// platform has no accessibility bridge, and windows of tests running side by side on one display
// would take the focus from each other. Listing the tests needs none.
std::unique_ptr<QProcess> startOwnDisplay(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with("--gtest_list_tests"))
            return nullptr;
    }
    auto server = std::make_unique<QProcess>();
    // -displayfd 1: the server picks a free display and writes its number to its output when ready.
    server->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("1920x1200x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    while (server->waitForReadyRead(10'000)) {
        number += server->readAllStandardOutput();
        if (number.contains('\n'))
            break;
    }
    number = number.trimmed();
    if (number.isEmpty())
        return nullptr;
    const QByteArray display = ':' + number;
    ::setenv("DISPLAY", display.constData(), 1);
    ::setenv("FC_BUS_DISPLAY", display.constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    return server;
}
#endif

} // namespace

void fc::test::endWithoutLibraryExitHandlers()
{
    g_endWithoutLibraryExitHandlers = true;
}

int main(int argc, char** argv)
{
#ifdef FC_TEST_ASSISTIVE_BUS
    const std::unique_ptr<QProcess> display = startOwnDisplay(argc, argv);
#endif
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
#ifdef FC_TEST_ASSISTIVE_BUS
    if (display) {
        display->terminate();
        display->waitForFinished(5000);
    }
#endif
    if (g_endWithoutLibraryExitHandlers) {
        std::fflush(nullptr);
        std::_Exit(result);
    }
    return result;
}
