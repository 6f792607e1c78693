#include "screens/plans/plan_dialogs.h"

#include "l10n/app_localizations.h"
#include "services/rest/humanize_error.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"

#include <QVariant>
#include <QWidget>

#include <exception>

namespace fc::screens {

using l10n::AppLocalizations;
using ui::AlertAction;

QString planNotReadyBody(const QStringList& lines)
{
    QString body = AppLocalizations::planNotReadyLead();
    if (!lines.isEmpty())
        body += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    return body;
}

QCoro::Task<bool> showPlanNotReadyDialog(QWidget* view, QStringList lines, bool canFix)
{
    QList<AlertAction> actions;
    if (canFix) {
        actions.append({AppLocalizations::cancelButton(), QVariant(false), AlertAction::Style::text});
        actions.append({AppLocalizations::planFixButton(), QVariant(true), AlertAction::Style::tonal});
    } else {
        actions.append({AppLocalizations::okButton(), QVariant(false), AlertAction::Style::text});
    }
    const auto answer =
        co_await ui::showAppAlert(view, AppLocalizations::planNotReadyTitle(), planNotReadyBody(lines), std::move(actions));
    co_return answer && answer->toBool();
}

QCoro::Task<bool> confirmPlanDelete(QWidget* view, QString message, QString planName)
{
    co_return co_await ui::confirmAppAlert(view, AppLocalizations::plansDeleteTitle(planName), message,
                                           AppLocalizations::cancelButton(), AppLocalizations::deleteButton(),
                                           AlertAction::Style::destructive);
}

QCoro::Task<bool> confirmReplaceSocial(QWidget* view, QString newSocialName, QString runningSocialName)
{
    co_return co_await ui::confirmAppAlert(view, AppLocalizations::socialReplaceTitle(runningSocialName, newSocialName),
                                           AppLocalizations::socialReplaceBody(), AppLocalizations::cancelButton(),
                                           AppLocalizations::socialReplaceConfirm());
}

void showPlanFailure(const QPointer<QWidget>& view, const QString& message)
{
    if (view)
        ui::showAppSnackBar(view, message, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

// The awaited calls get named values only: this compiler may end a temporary made in an awaited
// expression twice.
QCoro::Task<std::optional<QString>> askNewPlanName(QWidget* view, QString title)
{
    const QPointer<QWidget> guard(view);
    const ui::PromptOptions options{.hint = std::nullopt, .initial = {}, .submitLabel = l10n::AppLocalizations::planCreateButton()};
    const std::optional<QString> name = co_await ui::promptText(view, title, options);
    if (!name || name->isEmpty() || !guard)
        co_return std::nullopt;
    co_return name;
}


QCoro::Task<bool> runPlanCall(QPointer<QWidget> view, std::function<QCoro::Task<>()> call,
                              std::function<QString(const QString&)> lead)
{
    std::exception_ptr failure;
    try {
        co_await call();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    showPlanFailure(view, lead(humanizeError(failure)));
    co_return false;
}

namespace {

// Asks for a new name for the plan now called `current`: none when dismissed, empty or unchanged.
QCoro::Task<std::optional<QString>> askPlanRename(QWidget* view, QString current)
{
    const QString title = l10n::AppLocalizations::planRenameTitle();
    const ui::PromptOptions options{.hint = l10n::AppLocalizations::planNameHint(), .initial = current, .submitLabel = std::nullopt};
    const std::optional<QString> name = co_await ui::promptText(view, title, options);
    if (!name || name->isEmpty() || *name == current)
        co_return std::nullopt;
    co_return name;
}

} // namespace

QCoro::Task<> renamePlanWith(QWidget* view, QString current, std::function<QCoro::Task<>(QString)> send)
{
    const QPointer<QWidget> guard(view);
    const std::optional<QString> name = co_await askPlanRename(view, current);
    if (!name)
        co_return;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { co_await send(*name); };
    const std::function<QString(const QString&)> lead = &AppLocalizations::planRenameFailed;
    co_await runPlanCall(guard, call, lead);
}

QCoro::Task<bool> deletePlanWith(QWidget* view, QString message, QString name, std::function<QCoro::Task<>()> send)
{
    const QPointer<QWidget> guard(view);
    const bool confirmed = co_await confirmPlanDelete(view, message, name);
    if (!confirmed)
        co_return false;
    const std::function<QString(const QString&)> lead = &AppLocalizations::planDeleteFailed;
    const bool deleted = co_await runPlanCall(guard, send, lead);
    co_return deleted;
}

} // namespace fc::screens
