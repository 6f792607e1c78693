/*
 * Puts the plans' questions and error notices into words and leaves showing them to the shared
 * alerts and snack bar. Each question is a coroutine that suspends until the user answers.
 * runPlanCall() awaits an operation and turns an exception from it into a notice through
 * showPlanFailure().
 */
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
    // Without lines the body is the lead alone, with no trailing gap.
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
    // No answer means the alert was dismissed. "OK" carries false, so without canFix the result
    // cannot be true.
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
    // The pointer clears itself when the widget is destroyed, so a late failure is then silent.
    if (view)
        ui::showAppSnackBar(view, message, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

QCoro::Task<bool> runPlanCall(QPointer<QWidget> view, std::function<QCoro::Task<>()> call,
                              std::function<QString(const QString&)> lead)
{
    // Kept so the notice is made after the handler has ended; catch (...) takes exceptions of
    // every type.
    std::exception_ptr failure;
    try {
        co_await call();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    // `lead` runs before the view is tested, so it must be callable and must not rely on the view
    // still existing.
    showPlanFailure(view, lead(humanizeError(failure)));
    co_return false;
}

} // namespace fc::screens
