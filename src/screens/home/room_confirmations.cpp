/*
 * Asks before room-wide requests and sends them only after a yes. Each coroutine watches the
 * asking widget through a QPointer while the question is open, then goes on in a fixed order: stop
 * on a refusal or a vanished widget, send the request, and only after a successful send run the
 * caller's callback. Leaving is the exception: it may skip the question and has no callback.
 */
#include "screens/home/room_confirmations.h"

#include "l10n/app_localizations.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"

#include <QPointer>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::Room;

namespace {

// Every text is taken by value and every argument of an await is a named value: this compiler may
// destroy a temporary of an awaited full-expression twice.
QCoro::Task<bool> confirmRoomAction(QWidget* context, QString title, QString body, QString confirmLabel)
{
    const QString cancel = AppLocalizations::cancelButton();
    co_return co_await ui::confirmAppAlert(context, title, body, cancel, confirmLabel, ui::AlertAction::Style::errorText);
}

} // namespace

QCoro::Task<> leaveRoomWithConfirm(QWidget* context, RoomPaneInputs inputs)
{
    // The widget can be destroyed while the question is open; the guard then reads null, where the
    // raw pointer would dangle.
    const QPointer<QWidget> guard(context);
    const Ptr<Room> room = inputs.room.value();
    if (!room)
        co_return;
    if (deviceHasRoomAudio(*room, inputs.connection.value().connId())) {
        QString title = AppLocalizations::leaveRoomConfirmTitle();
        QString body = AppLocalizations::leaveRoomConfirmBody();
        QString label = AppLocalizations::homeLeaveRoom();
        const bool confirmed = co_await confirmRoomAction(context, std::move(title), std::move(body), std::move(label));
        if (!confirmed || !guard)
            co_return;
    }
    // Reached without any suspension when this device does not play the room's audio.
    inputs.connection.leaveRoom();
}

QCoro::Task<> closeRoomWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction)
{
    const QPointer<QWidget> guard(context);
    QString title = AppLocalizations::closeRoomConfirmTitle();
    QString body = AppLocalizations::closeRoomConfirmBody();
    QString label = AppLocalizations::roomCloseRoom();
    const bool confirmed = co_await confirmRoomAction(context, std::move(title), std::move(body), std::move(label));
    if (!confirmed || !guard)
        co_return;
    // Not sent: the room is still open; the dialog that asked stays for another try.
    if (!inputs.connection.closeRoom()) {
        // Using the raw pointer is valid here: the guard was checked above and nothing has
        // suspended since.
        ui::showRoomChangeNotSaved(context);
        co_return;
    }
    // The default argument is an empty std::function, and calling that would throw
    // std::bad_function_call.
    if (afterAction)
        afterAction();
}

QCoro::Task<> disconnectOthersWithConfirm(QWidget* context, RoomPaneInputs inputs, std::function<void()> afterAction)
{
    const QPointer<QWidget> guard(context);
    QString title = AppLocalizations::disconnectOthersConfirmTitle();
    QString body = AppLocalizations::disconnectOthersConfirmBody();
    QString label = AppLocalizations::roomDisconnectOthers();
    const bool confirmed = co_await confirmRoomAction(context, std::move(title), std::move(body), std::move(label));
    if (!confirmed || !guard)
        co_return;
    // A false result ends here, before the callback, so the members dialog that passes its own
    // closing as the callback stays open.
    if (!inputs.connection.disconnectOthers()) {
        ui::showRoomChangeNotSaved(context);
        co_return;
    }
    if (afterAction)
        afterAction();
}

} // namespace fc::screens
