#include "screens/plans/plan_dialogs.h"

#include "l10n/app_localizations.h"
#include "ui/overlays/app_sheet.h"

#include <QVariant>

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

} // namespace fc::screens
