#include "platform_services.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <cstdio>

namespace fc::host {

namespace {

// A service with no methods of its own on this platform: its presence tells the library that the
// host was asked for it (incoming links, audio session, drag and drop, ... are handled in-process
// by Qt on Linux).
class PassiveService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

class UrlLauncherService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE bool openUrl(const QString& address) { return QDesktopServices::openUrl(QUrl(address)); }
};

class ScreenGeometryService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QRect availableGeometry() const
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        return screen ? screen->availableGeometry() : QRect();
    }
};

class AppVersionService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE QString version() const { return QCoreApplication::applicationVersion(); }
    Q_INVOKABLE QString buildNumber() const { return QStringLiteral(FLOORCAST_BUILD_NUMBER); }
};

class WindowManagerService : public QObject {
    Q_OBJECT
public:
    WindowManagerService(QMainWindow* window, QObject* parent) : QObject(parent), m_window(window) {}
    Q_INVOKABLE bool setMinimumSize(int width, int height)
    {
        if (!m_window)
            return false;
        m_window->setMinimumSize(width, height);
        return true;
    }
    Q_INVOKABLE bool setFullScreen(bool fullScreen)
    {
        if (!m_window)
            return false;
        if (fullScreen)
            m_window->showFullScreen();
        else
            m_window->showNormal();
        return true;
    }
    Q_INVOKABLE bool isFullScreen() const { return m_window && m_window->isFullScreen(); }

private:
    QPointer<QMainWindow> m_window;
};

QObject* makeService(const QString& key, QObject* owner, QMainWindow* window)
{
    if (key == QLatin1String("url_launcher"))
        return new UrlLauncherService(owner);
    if (key == QLatin1String("screen_geometry"))
        return new ScreenGeometryService(owner);
    if (key == QLatin1String("app_version"))
        return new AppVersionService(owner);
    if (key == QLatin1String("window_manager"))
        return new WindowManagerService(window, owner);
    return new PassiveService(owner);
}

} // namespace

QStringList registerPlatformServices(QObject* owner, QMainWindow* window)
{
    // The order the library may rely on: links first, window management last.
    static const char* const kOrder[] = {
        "app_links",        "audio_session", "drop_target",   "file_picker",  "web_view",
        "secure_storage",   "google_sign_in", "audio_player", "audio_codecs", "app_version",
        "microphone",       "screen_geometry", "apple_sign_in", "url_launcher", "keep_awake",
        "window_manager",
    };
    QStringList keys;
    for (const char* rawKey : kOrder) {
        const QString key = QString::fromLatin1(rawKey);
        if (key == QLatin1String("audio_codecs")) {
            // The decoders ship inside libmpv; nothing to register beyond noting it.
            std::fprintf(stderr, "[host] audio_codecs: provided by the audio player\n");
            keys.append(key);
            continue;
        }
        QObject* service = makeService(key, owner, window);
        service->setObjectName(QString::fromLatin1(kServicePrefix) + key);
        std::fprintf(stderr, "[host] registered %s\n", rawKey);
        keys.append(key);
    }
    return keys;
}

} // namespace fc::host

#include "platform_services.moc"
