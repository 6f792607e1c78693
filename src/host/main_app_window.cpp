/*
 * Sets the window's geometry during construction, from settings or by calculation, and writes it
 * back to the settings on later moves and resizes. Both event handlers let Qt do its part first
 * and then call saveFrame(), which does nothing while m_saving is false, so set-up does not
 * overwrite the saved frame.
 */
#include "main_app_window.h"

#include "first_launch_frame.h"
#include "host_log.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace fc::host {

MainAppWindow::MainAppWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_content(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Floorcast"));
    m_content->setObjectName(QStringLiteral("floorcast.content"));
    setCentralWidget(m_content);

    // QSettings() finds its store by the organisation and application names, which main()
    // therefore sets before it creates the window.
    const QByteArray saved = QSettings().value(QLatin1String(kFrameKey)).toByteArray();
    // restoreGeometry() returns false for data it cannot use; that leads to the first-launch
    // frame, as a missing entry does.
    m_restored = !saved.isEmpty() && restoreGeometry(saved);
    if (!m_restored) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect frame = firstLaunchFrame(screen ? std::optional<QRectF>(screen->availableGeometry()) : std::nullopt);
        setGeometry(frame);
    }
    const QRect frame = geometry();
    logLine(QStringLiteral("[host] window frame %1 %2,%3 %4x%5")
                .arg(m_restored ? QStringLiteral("restored") : QStringLiteral("first-launch"))
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height()));
    m_saving = true; // from now on every move and resize is saved
}

void MainAppWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    saveFrame();
}

void MainAppWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    saveFrame();
}

void MainAppWindow::saveFrame()
{
    if (m_saving)
        QSettings().setValue(QLatin1String(kFrameKey), saveGeometry());
}

} // namespace fc::host
