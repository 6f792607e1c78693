#include "screens/player_hosts/web_engine_loader.h"

#include "util/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

namespace fc::screens {

namespace {

struct Loaded {
    bool tried = false;
    web::WebEngine* engine = nullptr;
};

Loaded& loaded()
{
    static Loaded state;
    return state;
}

// The engine complains, through Qt's message handler, that it was not there before the application
// object and so could not set up its shared OpenGL context by itself; the module does that before
// the first view. Those lines only, while the module opens, are dropped.
QtMessageHandler g_previousHandler = nullptr;

void quietStartUp(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("AA_ShareOpenGLContexts")))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

web::WebEngine* open()
{
    QStringList folders{QCoreApplication::applicationDirPath()};
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    QStringList reasons;
    for (const QString& folder : std::as_const(folders)) {
        const QString path = QDir(folder).filePath(QLatin1String(web::kWebEngineModuleName));
        QLibrary library(path);
        if (!library.load()) {
            reasons.append(library.errorString());
            continue;
        }
        const auto entry = reinterpret_cast<web::WebEngineEntry>(library.resolve(web::kWebEngineEntrySymbol));
        if (!entry) {
            reasons.append(library.errorString());
            continue;
        }
        log::line(QStringLiteral("[web] opened the web engine from ") + library.fileName());
        return entry();
    }
    log::line(QStringLiteral("[web] cannot open the web engine: ") + reasons.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace

web::WebEngine* webEngine()
{
    Loaded& state = loaded();
    if (!state.tried) {
        state.tried = true;
        g_previousHandler = qInstallMessageHandler(quietStartUp);
        state.engine = open();
        qInstallMessageHandler(g_previousHandler);
    }
    return state.engine;
}

bool webEngineLoaded()
{
    return loaded().engine != nullptr;
}

} // namespace fc::screens
