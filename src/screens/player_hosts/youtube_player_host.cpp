#include "screens/player_hosts/youtube_player_host.h"

#include "screens/player_hosts/hidden_web_host.h"
#include "screens/player_hosts/web_engine_loader.h"

#include "util/detached_task.h"
#include "util/log.h"

#include <QPointer>
#include <QUrl>

namespace fc::screens {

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
    connect(&m_in.pageWanted, &StateHolder::changed, this, &YouTubePlayerHost::sync);
    if (m_in.addressKey)
        m_addressKey = m_in.addressKey();
    for (const StateHolder* input : m_in.addressInputs) {
        connect(input, &StateHolder::changed, this, [this] {
            const QString key = m_in.addressKey ? m_in.addressKey() : QString();
            if (std::exchange(m_addressKey, key) == key)
                return;
            if (wanted())
                refreshAddress();
            else
                m_addressSettled = false; // asked for when a view is next wanted
        });
    }
    sync();
}

YouTubePlayerHost::~YouTubePlayerHost()
{
    dropView();
}

bool YouTubePlayerHost::wanted() const
{
    return m_in.isMaster.value() && m_in.pageWanted.value();
}

void YouTubePlayerHost::sync()
{
    if (!m_in.isMaster.value()) {
        ++m_addressRequest; // an answer still on its way is for a master that no longer exists
        m_linger.reset();
        dropView();
        hide();
        return;
    }
    show();
    raise();
    if (!m_in.pageWanted.value()) {
        // The outgoing song may still fade or pause on the page: it goes a little later.
        if (m_view && !m_linger) {
            m_linger = m_in.scheduler.singleShot(kLinger, [this] {
                m_linger.reset();
                dropView();
                m_addressSettled = false; // the next view asks again, with a fresh token
                log::line(QStringLiteral("[yt-player] no streaming song at hand: the player page is let go"));
            });
        }
        return;
    }
    m_linger.reset();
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
    web::WebEngine* engine = webEngine();
    if (!engine)
        return; // logged by the loader; the song's start fails with its own text
    // No fresh address (none, or signed out since): the cached token's address, else a blank page.
    const QString address = m_address.value_or(m_in.driver.playerPageUrl(true).value_or(QStringLiteral("about:blank")));
    m_view = engine->createView(nullptr, this);
    // The page's console goes to the debug log, nowhere else.
    m_view->onConsoleMessage = [](const QString& line) { log::line(QStringLiteral("[yt-player] ") + line); };
    m_view->onCrashed = [this](const QString& reason) { onCrashed(reason); };
    QWidget* view = m_view->widget();
    view->setObjectName(m_in.epoch.viewKey());
    view->setFocusPolicy(Qt::NoFocus);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->setGeometry(0, 0, 1, 1);
    m_viewEpoch = m_in.epoch.value();
    m_view->load(QUrl(address));
    view->show();
    setHiddenWebHost(this, true);
}

void YouTubePlayerHost::dropView()
{
    // A view on its way out says nothing more: a late crash of it is not the current one's.
    m_view.reset();
}

void YouTubePlayerHost::onCrashed(const QString& reason)
{
    m_in.driver.onPlayerHostCrashed();
    // Throttled: a crash inside the window leaves the dead view until a later crash or the watchdog.
    m_in.epoch.remount(reason);
}

} // namespace fc::screens
