// The floorcast_web module: the web engine's side of the edge in web/web_engine.h.
#include "web/web_engine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkCookie>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace fc::web {

namespace {

const QString kChannelObject = QStringLiteral("floorcastNativeChannel");

QString crashReason(QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (status == QWebEnginePage::NormalTerminationStatus)
        return QStringLiteral("web content process terminated");
    const bool crashed = status == QWebEnginePage::CrashedTerminationStatus
                         || status == QWebEnginePage::AbnormalTerminationStatus;
    return QStringLiteral("render process gone (crashed: ") + (crashed ? QStringLiteral("true") : QStringLiteral("false"))
           + QStringLiteral(")");
}

// `text` as a JavaScript string literal.
QString jsString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Sets up the channel in the isolated world of every top document, and the one entry point the
// application's scripts call. Only the named handler can be reached through it.
QString channelBootstrap(const QString& handler)
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (file.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(file.readAll());
    script += QStringLiteral(R"js(
(function(){
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  var target = null;
  new QWebChannel(qt.webChannelTransport, function (channel) { target = channel.objects.%1; });
  window.floorcastNative = Object.freeze({
    callHandler: function (name, message) {
      if (target && name === %2) target.post(message);
    }
  });
})();
)js")
                  .arg(kChannelObject, jsString(handler));
    return script;
}

// The page's console goes to the view's callback.
class ConsolePage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;
    std::function<void(const QString&)> onConsole;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        if (onConsole)
            onConsole(message);
    }
};

} // namespace

// The one object on a page's channel; it hands the page's message on.
class ChannelObject final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QJsonValue&)> onMessage;

    Q_INVOKABLE void post(const QJsonValue& message)
    {
        if (onMessage)
            onMessage(message);
    }
};

class EngineView;

class EngineProfile final : public WebProfile {
public:
    explicit EngineProfile(const ProfileOptions& options)
        : m_channelHandler(options.channelHandler)
    {
        m_profile = options.name.isEmpty() ? new QWebEngineProfile : new QWebEngineProfile(options.name);
        if (!options.storagePath.isEmpty()) {
            m_profile->setPersistentStoragePath(options.storagePath);
            m_profile->setCachePath(options.storagePath + QStringLiteral("/cache"));
        }
        if (options.persistentCookies)
            m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        if (!m_channelHandler.isEmpty()) {
            QWebEngineScript bootstrap;
            bootstrap.setName(QStringLiteral("floorcast-native-channel"));
            bootstrap.setSourceCode(channelBootstrap(m_channelHandler));
            bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
            bootstrap.setWorldId(QWebEngineScript::ApplicationWorld);
            bootstrap.setRunsOnSubFrames(false);
            m_profile->scripts()->insert(bootstrap);
        }
    }

    ~EngineProfile() override
    {
        // Pages go before their profile, including views still waiting for a deferred delete.
        for (const QPointer<QWebEngineView>& view : std::as_const(m_views))
            delete view.data();
        delete m_profile;
    }

    void setCookie(const QString& name, const QString& value, const QString& path, const QUrl& origin) override
    {
        QNetworkCookie cookie(name.toUtf8(), value.toUtf8());
        cookie.setPath(path);
        m_profile->cookieStore()->setCookie(cookie, origin);
    }

    QWebEngineProfile* profile() const { return m_profile; }
    bool hasChannel() const { return !m_channelHandler.isEmpty(); }
    void adopt(QWebEngineView* view)
    {
        m_views.removeAll(nullptr);
        m_views.append(view);
    }

private:
    QString m_channelHandler;
    QWebEngineProfile* m_profile = nullptr;
    QList<QPointer<QWebEngineView>> m_views;
};

class EngineView final : public WebView {
public:
    EngineView(EngineProfile* profile, QWidget* parent)
    {
        m_view = new QWebEngineView(parent);
        auto* page = profile ? new ConsolePage(profile->profile(), m_view) : new ConsolePage(m_view);
        m_view->setPage(page);
        page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        page->setBackgroundColor(Qt::transparent);
        page->onConsole = [this](const QString& line) { call(onConsoleMessage, line); };
        m_page = page;
        if (profile) {
            profile->adopt(m_view);
            if (profile->hasChannel()) {
                auto* channel = new QWebChannel(page);
                auto* object = new ChannelObject;
                object->setParent(channel);
                object->onMessage = [this](const QJsonValue& message) {
                    if (message.isObject())
                        call(onMessage, message.toObject().toVariantMap());
                };
                channel->registerObject(kChannelObject, object);
                page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
            }
        }
        m_links[0] = QObject::connect(page, &QWebEnginePage::loadingChanged, page, [this](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                call(onLoadSucceeded, info.url());
        });
        m_links[1] = QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             call(onCrashed, crashReason(status));
                         });
    }

    ~EngineView() override
    {
        if (!m_view)
            return;
        // A view on its way out says nothing more: a late crash or load of it is not the current one's.
        if (m_page) {
            m_page->onConsole = nullptr;
            for (const QMetaObject::Connection& link : m_links)
                QObject::disconnect(link);
            if (QWebChannel* channel = m_page->webChannel()) {
                for (QObject* object : channel->registeredObjects())
                    if (auto* handler = qobject_cast<ChannelObject*>(object))
                        handler->onMessage = nullptr;
            }
        }
        m_view->hide();
        m_view->deleteLater();
    }

    QWidget* widget() const override { return m_view; }
    void load(const QUrl& url) override
    {
        if (m_page)
            m_page->load(url);
    }
    void evaluate(const QString& script) override
    {
        if (m_page)
            m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
    QUrl url() const override { return m_page ? m_page->url() : QUrl(); }

private:
    // Calls a copy: the owner may destroy this view from inside its own callback.
    template <class Callback, class Arg>
    static void call(const Callback& callback, const Arg& arg)
    {
        if (Callback copy = callback)
            copy(arg);
    }

    QPointer<QWebEngineView> m_view;
    QPointer<ConsolePage> m_page;
    QMetaObject::Connection m_links[2];
};

class Engine final : public WebEngine {
public:
    std::unique_ptr<WebProfile> createProfile(const ProfileOptions& options) override
    {
        return std::make_unique<EngineProfile>(options);
    }
    std::unique_ptr<WebView> createView(WebProfile* profile, QWidget* parent) override
    {
        return std::make_unique<EngineView>(static_cast<EngineProfile*>(profile), parent);
    }
};

} // namespace fc::web

namespace QtWebEngineCore {
// The engine's own start-up (in its library, not in its public headers): makes the OpenGL context
// that the engine's views share. The engine runs it by itself only when its library is there before
// the application object; opened later, as here, it is called once before the first view.
void initialize();
} // namespace QtWebEngineCore

extern "C" Q_DECL_EXPORT fc::web::WebEngine* floorcast_web_engine()
{
    static fc::web::Engine* engine = [] {
        QtWebEngineCore::initialize();
        return new fc::web::Engine;
    }();
    return engine;
}

#include "web_engine_module.moc"
