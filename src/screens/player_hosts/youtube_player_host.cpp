#include "screens/player_hosts/youtube_player_host.h"

#include "screens/player_hosts/hidden_web_host.h"
#include "screens/player_hosts/web_view_crash.h"

#include "util/detached_task.h"
#include "util/log.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace fc::screens {

namespace {

// The page's console goes to the debug log, nowhere else.
class LoggedPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override
    {
        log::line(QStringLiteral("[yt-player] ") + message);
    }
};

} // namespace

YouTubePlayerHost::YouTubePlayerHost(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("YouTubePlayerHost"));
    setFixedSize(1, 1);
    move(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setHiddenWebHost(this, true);
    connect(&m_in.isMaster, &StateHolder::changed, this, [this] {
        m_addressSettled = false;
        sync();
    });
    connect(&m_in.epoch, &StateHolder::changed, this, &YouTubePlayerHost::sync);
    if (m_in.addressKey)
        m_addressKey = m_in.addressKey();
    for (const StateHolder* input : m_in.addressInputs) {
        connect(input, &StateHolder::changed, this, [this] {
            const QString key = m_in.addressKey ? m_in.addressKey() : QString();
            if (std::exchange(m_addressKey, key) != key && m_in.isMaster.value())
                refreshAddress();
        });
    }
    sync();
}

YouTubePlayerHost::~YouTubePlayerHost()
{
    dropView();
}

void YouTubePlayerHost::sync()
{
    if (!m_in.isMaster.value()) {
        ++m_addressRequest; // an answer still on its way is for a master that no longer exists
        dropView();
        hide();
        return;
    }
    show();
    raise();
    if (!m_addressSettled) {
        refreshAddress();
        if (!m_addressSettled)
            return; // nothing is shown until the address first arrives
    }
    if (!m_view || m_viewEpoch != m_in.epoch.value())
        mountView();
}

void YouTubePlayerHost::refreshAddress()
{
    startDetached(
        [](QPointer<YouTubePlayerHost> self, std::uint64_t request, QCoro::Task<std::optional<QString>> resolving) -> QCoro::Task<> {
            std::optional<QString> address = co_await std::move(resolving);
            if (!self || request != self->m_addressRequest)
                co_return;
            self->m_address = std::move(address);
            self->m_addressSettled = true;
            if (!self->m_view)
                self->sync();
        }(QPointer<YouTubePlayerHost>(this), ++m_addressRequest, m_in.driver.resolvePlayerPageUrl(true)),
        QStringLiteral("player page address"));
}

void YouTubePlayerHost::mountView()
{
    dropView();
    // No fresh address (none, or signed out since): the cached token's address, else a blank page.
    const QString address = m_address.value_or(m_in.driver.playerPageUrl(true).value_or(QStringLiteral("about:blank")));
    auto* view = new QWebEngineView(this);
    auto* page = new LoggedPage(view);
    view->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    page->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    page->setBackgroundColor(Qt::transparent);
    view->setObjectName(m_in.epoch.viewKey());
    view->setFocusPolicy(Qt::NoFocus);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setGeometry(0, 0, 1, 1);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { onCrashed(webViewCrashReason(status)); });
    m_view = view;
    m_viewEpoch = m_in.epoch.value();
    view->load(QUrl(address));
    view->show();
    setHiddenWebHost(this, true);
}

void YouTubePlayerHost::dropView()
{
    if (m_view) {
        // A view on its way out says nothing more: a late crash of it is not the current one's.
        m_view->page()->disconnect(this);
        m_view->hide();
        m_view->deleteLater();
        m_view = nullptr;
    }
}

void YouTubePlayerHost::onCrashed(const QString& reason)
{
    m_in.driver.onPlayerHostCrashed();
    // Throttled: a crash inside the window leaves the dead view until a later crash or the watchdog.
    m_in.epoch.remount(reason);
}

} // namespace fc::screens
