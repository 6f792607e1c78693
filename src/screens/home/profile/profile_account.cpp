// What the profile sheet does to the account: sign out here or everywhere, delete the account,
// download the user's data, and open the admin panel and the legal pages.
#include "screens/home/profile/home_profile.h"

#include "l10n/app_localizations.h"
#include "services/rest/humanize_error.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/url_opener.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>

namespace fc::screens {

using Text = l10n::AppLocalizations;

namespace {

// A notice with a single OK button. The pressed value is dropped: completion only means that the
// alert is closed.
QCoro::Task<> infoDialog(QWidget* context, const QString& title, const QString& text)
{
    QList<ui::AlertAction> actions;
    actions.append(ui::AlertAction{Text::profileOk(), QVariant(true), ui::AlertAction::Style::filled});
    co_await ui::showAppAlert(context, title, text, actions);
}

} // namespace

// Asks first only when signOutQuestion() has a text, which needs a room. Without one the sheet
// closes and the session ends at once.
QCoro::Task<> ProfileSheet::signOut()
{
    QPointer<ProfileSheet> self(this);
    const protocol::Ptr<protocol::Room> room = m_in.room.value();
    if (const auto question = signOutQuestion(room.get(), m_in.connection.value().connId())) {
        const bool yes = co_await ui::confirmAppAlert(this, Text::profileSignOutTitle(), *question, Text::profileCancel(),
                                                      Text::profileSignOut(), ui::AlertAction::Style::errorText);
        // Either a refusal or a sheet destroyed during the question stops the sign-out.
        if (!yes || !self)
            co_return;
    }
    // Taken before the sheet closes, because closing may destroy it. After that only this local
    // reference is used, not a member.
    ConnectionController& connection = m_in.connection;
    if (self)
        self->closeSheet();
    co_await connection.disconnect();
}

// The shared end of signOutEverywhere() and deleteAccount(). The session is disconnected only
// after the server call succeeded; a failure leaves it untouched.
QCoro::Task<> ProfileSheet::endSessionAfter(QCoro::Task<> call, QString failedTitle)
{
    QPointer<ProfileSheet> self(this);
    ConnectionController& connection = m_in.connection;
    std::exception_ptr failure;
    try {
        co_await std::move(call);
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the exception is kept and its dialog is
        // shown after the block.
        failure = std::current_exception();
    }
    if (failure) {
        // Still signed in: the user hears why and may try again.
        if (self && self->mounted()) {
            const QString reason = humanizeError(failure);
            co_await infoDialog(self, failedTitle, reason);
        }
        co_return;
    }
    // The sheet may have been closed during the call. The account call has still succeeded, so the
    // disconnect below runs either way.
    if (self)
        self->closeSheet();
    co_await connection.disconnect();
}

QCoro::Task<> ProfileSheet::signOutEverywhere()
{
    QPointer<ProfileSheet> self(this);
    const bool yes = co_await ui::confirmAppAlert(this, Text::profileSignOutAllTitle(), Text::profileSignOutAllBody(),
                                                  Text::profileCancel(), Text::profileSignOutEverywhere());
    if (!yes || !self)
        co_return;
    // This local keeps the service alive until the awaited call is done, even if the holder gets
    // another one meanwhile.
    const std::shared_ptr<AccountApi> api = m_in.accountApi.value();
    if (!api)
        co_return;
    QCoro::Task<> call = api->signOutEverywhere();
    QString failedTitle = Text::profileSignOutFailed();
    co_await endSessionAfter(std::move(call), std::move(failedTitle));
}

QCoro::Task<> ProfileSheet::deleteAccount()
{
    QPointer<ProfileSheet> self(this);
    // Named, not a braced temporary: the co_await rule in the code map.
    ui::PromptOptions options{.hint = Text::profileDeleteHint(), .initial = {}, .submitLabel = Text::profileDeleteForever()};
    const auto answer = co_await ui::promptText(this, Text::profileDeleteAccount(), std::move(options));
    // A dismissed prompt gives no answer and counts as not confirmed, just like a wrong word.
    if (!self || !deleteConfirmed(answer))
        co_return;
    const std::shared_ptr<AccountApi> api = m_in.accountApi.value();
    if (!api)
        co_return;
    QCoro::Task<> call = api->deleteAccount();
    QString failedTitle = Text::profileDeleteFailed();
    co_await endSessionAfter(std::move(call), std::move(failedTitle));
}

QCoro::Task<> ProfileSheet::downloadMyData()
{
    QPointer<ProfileSheet> self(this);
    const std::shared_ptr<AccountApi> api = m_in.accountApi.value();
    if (!api)
        co_return;
    // Copied before the wait: the file is written even when the sheet was closed meanwhile, and
    // m_in must not be read through a destroyed sheet.
    const auto exportFolder = m_in.exportFolder;
    QString text;
    std::exception_ptr failure;
    try {
        text = co_await api->exportData();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (self && self->mounted())
            co_await infoDialog(self, Text::profileExportFailed(), humanizeError(failure));
        co_return;
    }
    std::optional<QString> folder;
    // A given function has the last word: when it returns no folder, the documents folder is not
    // tried and the text goes to the clipboard.
    if (exportFolder) {
        folder = exportFolder();
    } else {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Qt returns an empty path when it cannot determine the location. The folder then stays
        // unset, which leads to the clipboard as well.
        if (!documents.isEmpty())
            folder = documents;
    }
    const std::optional<QString> path = folder ? writeAccountExport(*folder, text) : std::nullopt;
    // From here on there are only notices and clipboard copies, which need the sheet on screen.
    // The writing is already done.
    if (!self || !self->mounted())
        co_return;
    // No file could be written, so the whole export goes to the clipboard and the user is told so.
    if (!path) {
        QGuiApplication::clipboard()->setText(text);
        co_await infoDialog(self, Text::profileExportCopiedTitle(), Text::profileExportCopiedBody());
        co_return;
    }
    QList<ui::AlertAction> actions;
    actions.append(ui::AlertAction{Text::profileCopyPath(), QVariant(QStringLiteral("copy")), ui::AlertAction::Style::text});
    actions.append(ui::AlertAction{Text::profileDone(), QVariant(QStringLiteral("done")), ui::AlertAction::Style::filled});
    const auto pressed = co_await ui::showAppAlert(self, Text::profileExportSavedTitle(), *path, actions);
    // Closing the alert without a button, or with Done, leaves the clipboard as it was.
    if (pressed && pressed->toString() == QLatin1String("copy"))
        QGuiApplication::clipboard()->setText(*path);
}

void ProfileSheet::openAdminPanel()
{
    const ConnectionState& state = m_in.connection.value();
    const auto& user = state.user();
    const QUrl url = adminPanelUrl(m_in.serverUrl.value(), state.bearerToken(),
                                   user ? std::optional<std::string>(user->id()) : std::nullopt);
    // The address carries the session's credentials: it is handed to the browser and never logged.
    try {
        m_in.urlOpener.openExternal(url);
    } catch (...) {
    }
}

void ProfileSheet::openLegal(const QString& page)
{
    // An address that does not pass legalPageUrl() opens nothing.
    if (const auto url = legalPageUrl(m_in.serverUrl.value(), page)) {
        try {
            // This runs inside a click handler, and Qt does not support exceptions leaving a slot,
            // so a throw from the opener ends here.
            m_in.urlOpener.openExternal(*url);
        } catch (...) {
        }
    }
}

} // namespace fc::screens
