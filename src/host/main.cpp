// The Floorcast executable: opens the main window, registers the platform services, then loads the
// application library and starts it in the window with those services. The host has no logic of its
// own and never calls into the library beyond starting it.
#include "host_application.h"
#include "host_log.h"
#include "main_app_window.h"
#include "platform_services.h"
#include "startup_trace.h"

#include "platform/app_entry.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>

#include <malloc.h>

int main(int argc, char** argv)
{
    // Two heaps for every thread to share: by default each of the audio back end's threads may take
    // a heap of its own, which holds tens of megabytes that a light master never needs back.
    mallopt(M_ARENA_MAX, 2);
    // Small blocks freed go back to the heap at once instead of to its fast lists: a library value
    // of tens of thousands of songs, freed on a worker, left hundreds of thousands of them there,
    // which the window's next large allocation then merged in one go (10-20 ms).
    mallopt(M_MXFAST, 0);
    fc::host::startupMark("main");
    // Qt's own messages, from the first, go to the host's log and with it to the application's.
    fc::host::installQtMessageLog();
    fc::host::HostApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Floorcast"));
    QApplication::setApplicationName(QStringLiteral("Floorcast"));
    QApplication::setApplicationVersion(QStringLiteral(FLOORCAST_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    fc::host::MainAppWindow window;
    fc::host::installStartupTrace(&window, window.content());
    fc::host::HostPlatformServices services(app, &window);

    QLibrary library(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("floorcast_app")));
    library.setLoadHints(QLibrary::ExportExternalSymbolsHint);
    const auto run = reinterpret_cast<fc::platform::AppRun>(library.resolve(fc::platform::kAppRunSymbol));
    fc::host::startupMark("library loaded");
    if (!run) {
        // No application log will ever take the host's lines: they and the failure go to stderr.
        fc::host::logLine(QStringLiteral("[host] cannot start the application library: ") + library.errorString());
        fc::host::flushLogToStderr();
        return 1;
    }
    window.show();

    // Development aid for smoke tests: close the window after the given number of milliseconds.
    const int quitAfterMs = qEnvironmentVariableIntValue("FLOORCAST_CLOSE_AFTER_MS");
    if (quitAfterMs > 0)
        QTimer::singleShot(quitAfterMs, &window, &QWidget::close);

    fc::host::logLine(QStringLiteral("[host] starting the application library"));
    return run(window.content(), &services);
}
