/*
 * Picks a service's account out of the user's list and runs link and unlink as coroutines guarded
 * by one shared key, m_inFlight. A run sets the key, awaits the server, reports a failure through
 * m_notify and clears the key, and both key changes emit changed(). Neither coroutine writes the
 * linked state, so a success shows on the page only when the accounts holder changes.
 */
#include "screens/accounts/linked_accounts_model.h"

#include "l10n/settings_texts.h"
#include "services/rest/humanize_error.h"
#include "util/log.h"
#include "util/url_opener.h"

#include <QPointer>
#include <QUrl>

namespace fc::screens {

using Text = l10n::SettingsTexts;

protocol::Ptr<protocol::LinkedAccount> accountFor(const protocol::PtrList<protocol::LinkedAccount>& accounts,
                                                  protocol::LinkedAccountPlatform platform)
{
    for (const auto& account : accounts) {
        // Null entries are skipped; when nothing matches, the null result reads as not linked in
        // isLinked.
        if (account && account->platform() == platform)
            return account;
    }
    return nullptr;
}

bool isLinked(const protocol::Ptr<protocol::LinkedAccount>& account)
{
    return account && account->linked();
}

bool showsAppleMusic(const AsyncValue<bool>& configured)
{
    // An answer that ended without a value hides the tile just as false does.
    return !configured.isLoading() && configured.value().value_or(false);
}

LinkedAccountsFlow::LinkedAccountsFlow(const LinkedAccountsInputs& inputs, Confirm confirm, Notify notify, QObject* parent)
    : QObject(parent)
    , m_in(inputs)
    , m_confirm(std::move(confirm))
    , m_notify(std::move(notify))
{
}

void LinkedAccountsFlow::setInFlight(std::optional<QString> key)
{
    if (key == m_inFlight)
        return;
    m_inFlight = std::move(key);
    emit changed();
}

QCoro::Task<> LinkedAccountsFlow::link()
{
    const std::shared_ptr<LibraryApi> api = m_in.libraryApi.value();
    // One key covers both services: while Apple Music is being unlinked, this returns at once and
    // without a notice.
    if (!api || m_inFlight)
        co_return;
    QPointer<LinkedAccountsFlow> self(this);
    setInFlight(kSpotifyKey);
    std::optional<QString> failure;
    try {
        const QString address = co_await api->startPlatformLink();
        if (!self)
            co_return;
        if (!m_in.urlOpener.openExternal(QUrl(address)))
            failure = Text::linkedAccountsBrowserFailed();
    } catch (...) {
        failure = humanizeError(std::current_exception());
    }
    if (!self)
        co_return; // the page went away: no report
    if (failure) {
        log::line(QStringLiteral("[accounts] link failed: %1").arg(*failure));
        if (m_notify)
            m_notify(*failure);
    }
    // Reached on success too: with the key left set, later calls of link() and unlink() would
    // return at their first test.
    setInFlight(std::nullopt);
}

QCoro::Task<> LinkedAccountsFlow::unlink(QString key)
{
    const std::shared_ptr<LibraryApi> api = m_in.libraryApi.value();
    if (!api || m_inFlight)
        co_return;
    QPointer<LinkedAccountsFlow> self(this);
    const bool confirmed = m_confirm ? co_await m_confirm(Text::linkedAccountsUnlinkTitle(key)) : false;
    // Another request may have started while the question was open, so the key is tested a second
    // time.
    if (!self || !confirmed || m_inFlight)
        co_return;
    setInFlight(key);
    std::optional<QString> failure;
    try {
        co_await api->unlinkPlatform(key);
    } catch (...) {
        failure = humanizeError(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        log::line(QStringLiteral("[accounts] unlink failed: %1").arg(*failure));
        if (m_notify)
            m_notify(*failure);
    }
    setInFlight(std::nullopt);
}

} // namespace fc::screens
