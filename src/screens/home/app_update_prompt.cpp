/*
 * Runs the update question as one coroutine: it takes the offer from the controller's state,
 * awaits the user's answer, then awaits the controller's run and shows its failure text.
 */
#include "screens/home/app_update_prompt.h"

#include "l10n/app_localizations.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"

#include <QPointer>

namespace fc::screens {

using l10n::AppLocalizations;

QCoro::Task<> startAppUpdate(QWidget* context, AppUpdateController& controller)
{
    const std::optional<UpdateInfo> available = controller.state().available();
    if (!available)
        co_return;
    // The widget and the controller can be destroyed while the coroutine is suspended, so each use
    // after an await goes through these pointers.
    QPointer<QWidget> guard(context);
    QPointer<AppUpdateController> owner(&controller);
    const bool open = co_await ui::confirmAppAlert(context, AppLocalizations::homeUpdateTitle(),
                                                   AppLocalizations::homeUpdateBody(available->version),
                                                   AppLocalizations::homeUpdateNotNow(), AppLocalizations::homeUpdateOpenPage());
    if (!open || !owner)
        co_return;
    const std::optional<QString> failure = co_await owner->run();
    if (failure && guard)
        ui::showAppSnackBar(guard, *failure, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

} // namespace fc::screens
