/*
 * Asks how the social should be stopped and passes the choice on to the room's commands, with a
 * notice when the command is not accepted.
 */
#include "screens/queue/groups/social_settings_sheet.h"

#include "l10n/app_localizations.h"
#include "screens/dances/dance_sheets.h"
#include "ui/overlays/notices.h"

#include <QPointer>

namespace fc::screens {

QCoro::Task<> showSocialSettingsSheet(QWidget* context, const RoomNotifier& room, ConnectionController& commands,
                                      std::string socialInstanceId)
{
    QString title = l10n::AppLocalizations::queueGroupSocial();
    if (const auto current = room.value(); current && current->activeSocial() && current->activeSocial()->instanceId() == socialInstanceId)
        title = QString::fromStdString(current->activeSocial()->name());
    const QPointer<QWidget> guard(context);
    const std::optional<bool> removeUpcoming = co_await showSocialStopSheet(context, title);
    // An answer of false is still a choice and goes on; only a dismissed sheet or a vanished
    // widget ends here.
    if (!removeUpcoming || !guard)
        co_return;
    if (!commands.stopSocial(*removeUpcoming))
        ui::showRoomChangeNotSaved(guard);
}

} // namespace fc::screens
