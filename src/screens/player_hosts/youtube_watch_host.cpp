#include "screens/player_hosts/youtube_watch_host.h"

#include "screens/player_hosts/hidden_web_host.h"
#include "screens/player_hosts/web_engine_loader.h"

#include "l10n/app_localizations.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "util/log.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

const QString kProfileName = QStringLiteral("video-site");

} // namespace

// The driver's hold on the current view's page.
class YouTubeWatchHost::PageController final : public audio::WatchPageController {
public:
    explicit PageController(web::WebView& view)
        : m_view(view)
    {
    }
    void load(const QUrl& url) override { m_view.load(url); }
    void evaluate(const QString& script) override { m_view.evaluate(script); }

private:
    web::WebView& m_view; // outlives this: the host drops the controller first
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
    connect(&m_in.driver.watchModeHeld(), &StateHolder::changed, this, &YouTubeWatchHost::sync);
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
    // The view before its profile; the profile deletes any of its views still waiting to go.
    m_view.reset();
    m_profile.reset();
}

QWidget* YouTubeWatchHost::view() const
{
    return m_view ? m_view->widget() : nullptr;
}

void YouTubeWatchHost::sync()
{
    // Only a video that plays on the watch page, or a sign-in, needs a view: the web engine is
    // opened with the first.
    const bool shown = (m_in.isMaster.value() && m_in.driver.watchModeHeld().value()) || m_in.signIn.value();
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
        m_view->widget()->setGeometry(signIn ? QRect(kSidePadding, viewTop, std::max(1, area.width() - 2 * kSidePadding),
                                           std::max(1, area.height() - viewTop - kSidePadding))
                                   : QRect(0, 0, 1, 1));
        m_view->widget()->setFocusPolicy(signIn ? Qt::StrongFocus : Qt::NoFocus);
        m_view->widget()->setAttribute(Qt::WA_TransparentForMouseEvents, !signIn);
    }
    update();
}

bool YouTubeWatchHost::ensureProfile()
{
    if (m_profile)
        return true;
    web::WebEngine* engine = webEngine();
    if (!engine)
        return false; // logged by the loader
    // One profile for every view of the host: the site's cookies outlive views and restarts alike.
    // Its channel reaches only the watch-state handler, from the isolated script world.
    m_profile = engine->createProfile({.name = kProfileName,
                                       .storagePath = m_in.storagePath,
                                       .persistentCookies = true,
                                       .channelHandler = QLatin1String(audio::kWatchStateHandler)});
    return true;
}

void YouTubeWatchHost::mountView()
{
    dropView();
    if (!ensureProfile())
        return;
    // The consent goes in before any page of the site loads; a refusal changes nothing.
    m_profile->setCookie(QString::fromUtf8(audio::kConsentCookieName), m_in.driver.videoSite().consentCookie,
                         QStringLiteral("/"), m_in.driver.videoSite().origin);
    m_view = webEngine()->createView(m_profile.get(), this);
    web::WebView* view = m_view.get();
    view->widget()->setObjectName(m_in.epoch.viewKey());
    view->onMessage = [this, view](const QVariantMap& message) { onMessage(view, message); };
    // The address of the load itself: a load that replaces one still running may finish while the
    // page still names the old address.
    view->onLoadSucceeded = [this](const QUrl& url) {
        if (url.toString().contains(QLatin1String("/watch")))
            m_in.driver.onWatchPageLoaded();
    };
    m_viewEpoch = m_in.epoch.value();
    // A new page is blank already; loading "about:blank" into it explicitly could swallow a load
    // that the driver asks for while that first navigation still runs.
    auto controller = std::make_unique<PageController>(*view);
    PageController* raw = controller.get();
    view->onCrashed = [this, raw](const QString& reason) { onCrashed(raw, reason); };
    m_controller = std::move(controller);
    m_in.driver.attachWatchController(raw);
    if (m_in.signIn.value())
        enterSignIn();
    view->widget()->show();
}

void YouTubeWatchHost::dropView()
{
    if (m_controller) {
        m_in.driver.detachWatchController(m_controller.get());
        m_controller.reset();
    }
    m_signingIn = false;
    // A view on its way out says nothing more: a late crash or load of it is not the current one's.
    m_view.reset();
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

void YouTubeWatchHost::onMessage(const web::WebView* view, const QVariantMap& message)
{
    // Only the current view's page, and only while it stands on the site's watch path.
    if (view != m_view.get() || !m_in.driver.videoSite().isWatchPage(view->url())) {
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

