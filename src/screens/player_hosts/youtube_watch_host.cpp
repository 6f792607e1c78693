#include "screens/player_hosts/youtube_watch_host.h"

#include "screens/player_hosts/hidden_web_host.h"

#include "screens/player_hosts/web_view_crash.h"

#include "l10n/app_localizations.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkCookie>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

const QString kChannelObject = QStringLiteral("floorcastWatch");
const QString kProfileName = QStringLiteral("video-site");

// The one object on the page's channel; it hands the reporter's first argument on.
class WatchChannelObject final : public QObject {
    Q_OBJECT
public:
    std::function<void(const QJsonValue&)> onMessage;

    Q_INVOKABLE void ytWatchState(const QJsonValue& message)
    {
        if (onMessage)
            onMessage(message);
    }
};

// Sets up the channel in the isolated world of every document, and the one entry point the driver's
// scripts call. Only the watch-state handler can be reached through it.
QString channelBootstrap()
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
      if (target && name === '%2') target.%2(message);
    }
  });
})();
)js")
                  .arg(kChannelObject, QLatin1String(audio::kWatchStateHandler));
    return script;
}

} // namespace

// The driver's hold on the current view's page.
class YouTubeWatchHost::PageController final : public audio::WatchPageController {
public:
    explicit PageController(QWebEnginePage* page)
        : m_page(page)
    {
    }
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

private:
    QPointer<QWebEnginePage> m_page;
};

// The bar above the sign-in view: what signing in is for, and "Done".
class YouTubeWatchHost::Bar final : public QWidget {
public:
    static constexpr int kHeight = 52;
    static constexpr double kRadius = 12;

    explicit Bar(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("signInBar"));
        const ui::AppTheme& theme = ui::themeOf(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 6, 8, 6);
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setSpacing(0);
        ui::TextStyle titleStyle = theme.text.titleSmall;
        titleStyle.weight = 700;
        auto* title = new ui::TextBlock(AppLocalizations::youtubeSignInTitle(), titleStyle, theme.colors.onSurface,
                                        Qt::AlignLeft, this);
        title->setObjectName(QStringLiteral("signInTitle"));
        auto* text = new ui::TextBlock(AppLocalizations::youtubeSignInText(), theme.text.bodySmall,
                                       theme.colors.onSurfaceVariant, Qt::AlignLeft, this);
        text->setObjectName(QStringLiteral("signInText"));
        texts->addWidget(title);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        done = new QPushButton(AppLocalizations::doneButton(), this);
        done->setObjectName(QStringLiteral("signInDone"));
        row->addWidget(done, 0, Qt::AlignVCenter);
    }

    QPushButton* done = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(ui::themeOf(this).colors.surfaceContainerHigh));
        p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    }
};

YouTubeWatchHost::YouTubeWatchHost(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("YouTubeWatchHost"));
    setFocusPolicy(Qt::NoFocus);
    setHiddenWebHost(this, true);
    m_bar = new Bar(this);
    connect(m_bar->done, &QPushButton::clicked, this, &YouTubeWatchHost::closeSignIn);
    m_bar->hide();

    m_lastSignInWish = m_in.signIn.value();
    connect(&m_in.isMaster, &StateHolder::changed, this, &YouTubeWatchHost::sync);
    connect(&m_in.epoch, &StateHolder::changed, this, &YouTubeWatchHost::sync);
    connect(&m_in.signIn, &StateHolder::changed, this, [this] {
        const bool wanted = m_in.signIn.value();
        const bool rose = wanted && !m_lastSignInWish;
        m_lastSignInWish = wanted;
        sync();
        if (rose)
            enterSignIn();
    });
    if (parent)
        parent->installEventFilter(this);
    sync();
}

YouTubeWatchHost::~YouTubeWatchHost()
{
    if (m_controller)
        m_in.driver.detachWatchController(m_controller.get());
    m_controller.reset();
    // Pages go before their profile, including views still waiting for a deferred delete.
    for (QWebEngineView* view : findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly))
        delete view;
    delete m_profile;
}

QWebEngineView* YouTubeWatchHost::view() const
{
    return m_view;
}

void YouTubeWatchHost::sync()
{
    const bool shown = m_in.isMaster.value() || m_in.signIn.value();
    if (!shown) {
        dropView();
        hide();
        setHiddenWebHost(this, true);
        return;
    }
    if (!m_view || m_viewEpoch != m_in.epoch.value())
        mountView();
    layoutChildren();
    show();
    raise();
}

void YouTubeWatchHost::layoutChildren()
{
    const bool signIn = m_in.signIn.value();
    QWidget* window = parentWidget();
    const QRect area = signIn && window ? window->rect() : QRect(0, 0, 1, 1);
    setGeometry(area);
    setAttribute(Qt::WA_TransparentForMouseEvents, !signIn);
    setHiddenWebHost(this, !signIn);
    m_bar->setVisible(signIn);
    int viewTop = kViewTop;
    if (signIn) {
        // On a narrow window the text wraps: the bar grows and the view starts below it.
        const int width = std::max(0, area.width() - 2 * kSidePadding);
        const int height = std::max(Bar::kHeight, m_bar->layout()->heightForWidth(width));
        m_bar->setGeometry(kSidePadding, kBarTop, width, height);
        m_bar->raise();
        viewTop = std::max(kViewTop, kBarTop + height + kBarTop / 2);
    }
    if (m_view) {
        m_view->setGeometry(signIn ? QRect(kSidePadding, viewTop, std::max(1, area.width() - 2 * kSidePadding),
                                           std::max(1, area.height() - viewTop - kSidePadding))
                                   : QRect(0, 0, 1, 1));
        m_view->setFocusPolicy(signIn ? Qt::StrongFocus : Qt::NoFocus);
        m_view->setAttribute(Qt::WA_TransparentForMouseEvents, !signIn);
    }
    update();
}

void YouTubeWatchHost::ensureProfile()
{
    if (m_profile)
        return;
    // One profile for every view of the host: the site's cookies outlive views and restarts alike.
    // Made with the first view, so a device that never shows the host never starts the web engine.
    m_profile = new QWebEngineProfile(kProfileName);
    if (!m_in.storagePath.isEmpty()) {
        m_profile->setPersistentStoragePath(m_in.storagePath);
        m_profile->setCachePath(m_in.storagePath + QStringLiteral("/cache"));
    }
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("floorcast-watch-channel"));
    bootstrap.setSourceCode(channelBootstrap());
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::ApplicationWorld);
    bootstrap.setRunsOnSubFrames(false);
    m_profile->scripts()->insert(bootstrap);
}

void YouTubeWatchHost::mountView()
{
    dropView();
    ensureProfile();
    auto* view = new QWebEngineView(this);
    auto* page = new QWebEnginePage(m_profile, view);
    view->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    page->setBackgroundColor(Qt::transparent);
    view->setObjectName(m_in.epoch.viewKey());

    auto* channel = new QWebChannel(page);
    auto* handler = new WatchChannelObject;
    handler->setParent(channel);
    QPointer<QWebEnginePage> guard(page);
    handler->onMessage = [this, guard](const QJsonValue& message) {
        if (guard && message.isObject())
            onMessage(guard, message.toObject().toVariantMap());
    };
    channel->registerObject(kChannelObject, handler);
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    // The address of the load itself: a load that replaces one still running may finish while the
    // page still names the old address.
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && info.url().toString().contains(QLatin1String("/watch")))
            m_in.driver.onWatchPageLoaded();
    });
    m_viewEpoch = m_in.epoch.value();
    m_view = view;
    // A new page is blank already; loading "about:blank" into it explicitly could swallow a load
    // that the driver asks for while that first navigation still runs.
    auto controller = std::make_unique<PageController>(page);
    PageController* raw = controller.get();
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, raw](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                onCrashed(raw, webViewCrashReason(status));
            });

    // The consent goes in before any page of the site loads; a refusal changes nothing.
    QNetworkCookie consent(audio::kConsentCookieName, m_in.driver.videoSite().consentCookie.toUtf8());
    consent.setPath(QStringLiteral("/"));
    m_profile->cookieStore()->setCookie(consent, m_in.driver.videoSite().origin);

    m_controller = std::move(controller);
    m_in.driver.attachWatchController(raw);
    if (m_in.signIn.value())
        enterSignIn();
    view->show();
}

void YouTubeWatchHost::dropView()
{
    if (m_controller) {
        m_in.driver.detachWatchController(m_controller.get());
        m_controller.reset();
    }
    m_signingIn = false;
    if (m_view) {
        // A view on its way out says nothing more: a late crash or load of it is not the current one's.
        m_view->page()->disconnect(this);
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
}

void YouTubeWatchHost::enterSignIn()
{
    if (!m_controller || m_signingIn)
        return;
    m_signingIn = true;
    m_controller->load(m_in.driver.videoSite().accountUrl());
}

void YouTubeWatchHost::closeSignIn()
{
    m_signingIn = false;
    m_lastSignInWish = false;
    m_in.signIn.close();
    m_in.driver.onSignInClosed();
}

void YouTubeWatchHost::onCrashed(PageController* controller, const QString& reason)
{
    m_in.driver.onWatchHostLost();
    if (controller == m_controller.get())
        m_controller.reset(); // the driver has let go of it already
    m_signingIn = false;
    // Throttled: a crash inside the window leaves the dead view until a later crash or the watchdog.
    m_in.epoch.remount(reason);
}

void YouTubeWatchHost::onMessage(QWebEnginePage* page, const QVariantMap& message)
{
    // Only the current view's page, and only while it stands on the site's watch path.
    if (!m_view || m_view->page() != page || !m_in.driver.videoSite().isWatchPage(page->url())) {
        emit watchMessageRefused();
        return;
    }
    emit watchMessageAccepted();
    m_in.driver.onWatchState(message);
}

bool YouTubeWatchHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_in.signIn.value())
        layoutChildren();
    return QWidget::eventFilter(watched, event);
}

void YouTubeWatchHost::paintEvent(QPaintEvent*)
{
    if (!m_in.signIn.value())
        return;
    // The dimmed backdrop: taps land here and dismiss nothing.
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, qRound(255 * kBarrierOpacity)));
}

} // namespace fc::screens

#include "youtube_watch_host.moc"
