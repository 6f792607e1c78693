/*
 * Fetches the server's latest-release answer, compares it with the running version and folds the
 * result into one state value that listeners follow through changed(). The constructor starts
 * start(), which loads the dismissed version before the first check, while a repeating timer runs
 * further checks. check() hands a parsed offer to apply(), which admits it only when it is newer
 * and downloadUrl() accepts its address; run() repeats that address test before opening the
 * browser. Coroutines that use members after a suspension hold a QPointer, since the controller
 * can be destroyed while they wait.
 */
#include "services/update/app_update_controller.h"

#include "l10n/app_localizations.h"
#include "protocol/json_fields.h"
#include "services/rest/api_client.h"
#include "services/update/app_version.h"
#include "services/rest/reply_deadline.h"
#include "util/detached_task.h"
#include "util/log.h"

#include <QNetworkAccessManager>

namespace fc {

namespace {

using protocol::Json;
namespace field = protocol::field;

using Text = l10n::AppLocalizations;

// This platform's entry of the release answer, or none when the answer has another shape.
std::optional<UpdateInfo> readRelease(const Json& answer, const std::string& platform)
{
    // Only decode errors raised in here become "no offer". The body text is parsed by the caller
    // before this runs, so malformed JSON ends in check()'s catch and is logged there.
    try {
        field::requireObject(answer, "release answer");
        const Json* platforms = field::find(answer, "platforms");
        if (!platforms)
            return std::nullopt;
        field::requireObject(*platforms, "platforms");
        const Json* entry = field::find(*platforms, platform);
        if (!entry)
            return std::nullopt;
        field::requireObject(*entry, "release");
        return UpdateInfo{QString::fromStdString(field::requiredText(*entry, "version")),
                          QString::fromStdString(field::requiredText(*entry, "url"))};
    } catch (const protocol::DecodeError&) {
        return std::nullopt;
    }
}

} // namespace

AppUpdateState AppUpdateState::copyWith(std::optional<UpdateInfo> available,
                                        std::optional<QString> dismissedVersion) const
{
    // An absent argument means "keep", so this method can replace a value but not clear one:
    // copyWith(std::nullopt, "1.5.0") leaves the available update as it is.
    return AppUpdateState(available ? std::move(available) : m_available,
                          dismissedVersion ? std::move(dismissedVersion) : m_dismissedVersion, UpdatePhase::idle);
}

bool AppUpdateState::showBanner() const
{
    // An empty optional equals no string, so the banner shows when nothing was dismissed. The
    // comparison is by text: after dismissing "1.5", an offer named "1.5.0" shows again.
    return m_available && m_available->version != m_dismissedVersion;
}

AppUpdateController::AppUpdateController(QString serverUrl, SecureStore& store, Scheduler& scheduler,
                                         UrlOpener& urlOpener, QNetworkAccessManager* network, QObject* parent)
    : QObject(parent)
    , m_httpBase(wsUrlToHttpBase(serverUrl))
    , m_store(store)
    , m_scheduler(scheduler)
    , m_urlOpener(urlOpener)
    , m_network(network ? network : ApiClient::sharedNetwork())
{
    // The timer belongs to the controller, so its ticks end with it.
    m_timer = m_scheduler.repeating(kCheckInterval, [this] { startDetached(check(), QStringLiteral("update check")); });
    // QCoro tasks run eagerly, so start() executes inside this constructor up to its first real
    // suspension.
    startDetached(start(), QStringLiteral("update check"));
}

AppUpdateController::~AppUpdateController() = default;

QString AppUpdateController::platformKey()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QStringLiteral("linux");
#endif
}

void AppUpdateController::setState(AppUpdateState state)
{
    // A periodic check that finds the same release again ends here, so listeners are not woken for
    // nothing.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit changed();
}

QCoro::Task<> AppUpdateController::start()
{
    QPointer<AppUpdateController> self(this);
    co_await loadDismissed();
    if (!self)
        co_return;
    // Runs after the load so that a version dismissed in an earlier run is already known when its
    // offer arrives; the other way round its banner could appear briefly. A failed read is caught
    // in loadDismissed() and does not stop the check.
    co_await check();
}

QCoro::Task<> AppUpdateController::loadDismissed()
{
    QPointer<AppUpdateController> self(this);
    SecureStore& store = m_store;
    try {
        const std::optional<QString> stored = co_await store.read(QString::fromLatin1(kDismissedKey));
        if (self && stored && !stored->isEmpty())
            setState(m_state.copyWith(std::nullopt, *stored));
    } catch (const std::exception& error) {
        log::line(QStringLiteral("[app-update] dismissed-version read failed: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> AppUpdateController::check()
{
    const std::optional<QString> current = AppVersion::dotted();
    if (!current)
        co_return;
    QPointer<AppUpdateController> self(this);
    try {
        QNetworkRequest request(QUrl(m_httpBase + QStringLiteral("/api/releases/latest")));
        // Qt refuses a redirect to another scheme, host or port, so the offer comes from the
        // configured server itself.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        // A server that sends the check round in redirects is asked a few times, not fifty.
        request.setMaximumRedirectsAllowed(kMaxRedirects);
        const ApiResponse response = co_await detail::sendTimed(m_network, &m_scheduler, std::move(request), "GET",
                                                                std::nullopt, kCheckTimeout,
                                                                QStringLiteral("GET /api/releases/latest"));
        // Any other status leaves the state alone without a log line; an update found by an
        // earlier check stays on offer.
        if (self && response.status == 200)
            apply(readRelease(field::parse(response.body.toStdString()), platformKey().toStdString()), *current);
    } catch (const std::exception& error) {
        log::line(QStringLiteral("[app-update] check failed: ") + QString::fromUtf8(error.what()));
    }
    if (self)
        emit checked();
}

void AppUpdateController::apply(const std::optional<UpdateInfo>& offer, const QString& current)
{
    // The offer is measured against the running version, not against the one already held: with
    // 1.4.2 running and 1.6.0 held, an answer of 1.5.0 replaces 1.6.0.
    if (!offer || !isNewerVersion(offer->version, current))
        return;
    // Tested before the state changes, so the banner does not announce an update that run() would
    // refuse to open. Only the verdict is used; the state keeps the path as sent.
    if (!downloadUrl(offer->url)) {
        log::line(QStringLiteral("[app-update] check failed: the release url is not a path on this server"));
        return;
    }
    setState(m_state.copyWith(*offer));
}

QCoro::Task<> AppUpdateController::dismiss()
{
    if (!m_state.available())
        co_return;
    // A copy, because setState() replaces the object this text lives in and the write below still
    // needs it.
    const QString version = m_state.available()->version;
    // The banner goes before the write is tried. If the write fails it stays hidden for this run,
    // but the dismissal is not kept for the next one.
    setState(m_state.copyWith(std::nullopt, version));
    SecureStore& store = m_store;
    try {
        if (!co_await store.write(QString::fromLatin1(kDismissedKey), version))
            log::line(QStringLiteral("[app-update] dismissed-version write failed: the secure store refused the value"));
    } catch (const std::exception& error) {
        log::line(QStringLiteral("[app-update] dismissed-version write failed: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<std::optional<QString>> AppUpdateController::run()
{
    if (!m_state.available())
        co_return std::nullopt;
    const std::optional<QUrl> address = downloadUrl(m_state.available()->url);
    if (!address)
        co_return Text::updateBrowserNotOpened();
    try {
        // An opener that returns false and one that throws give the user different texts.
        if (m_urlOpener.openExternal(*address))
            co_return std::nullopt;
        co_return Text::updateBrowserNotOpened();
    } catch (const std::exception& error) {
        log::line(QStringLiteral("[app-update] update failed: ") + QString::fromUtf8(error.what()));
        setState(m_state.copyWith());
        co_return Text::updateNotInstalled();
    }
}

std::optional<QUrl> AppUpdateController::downloadUrl(const QString& path) const
{
    // Only a path on this server: anything else ("https://elsewhere", "evil.example/x", "@host")
    // would send the user's browser to an address the server's answer chose.
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QUrl base(m_httpBase);
    // Joined as text, not resolved as a relative reference: a path like "//other/x" then stays a
    // double slash behind this server's host instead of naming the host "other".
    const QUrl joined(m_httpBase + path);
    if (!joined.isValid() || joined.scheme() != base.scheme() || joined.host() != base.host()
        || joined.port() != base.port() || !joined.userInfo().isEmpty())
        return std::nullopt;
    return joined;
}

} // namespace fc
