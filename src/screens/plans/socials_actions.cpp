/*
 * Carries out the user's actions on a social template as coroutines that may show dialogs, send a
 * request through SocialsApi and report a failure. Every function checks its inputs first and ends
 * quietly, with null or false where it returns something, when one is absent. Starting is the long
 * path: a local playability check, the replacement of a social that already runs, the request, and
 * then the launch of the first queue item. The view can be destroyed during a co_await, so code
 * that still needs it afterwards goes through a QPointer.
 */
#include "screens/plans/socials_actions.h"

#include "actions/plan_launch.h"
#include "l10n/app_localizations.h"
#include "l10n/social_texts.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/social_rules.h"
#include "screens/plans/socials_dialogs.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/time/pause.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::SocialTexts;
using protocol::Ptr;
using protocol::SocialTemplate;

QCoro::Task<Ptr<SocialTemplate>> createSocial(QWidget* view, PlanInputs inputs)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<SocialsApi> api = inputs.socialsApi.value();
    if (!api)
        co_return {};
    const QString title = SocialTexts::nameTitle();
    const std::optional<QString> name = co_await askNewPlanName(view, title);
    if (!name)
        co_return {};
    Ptr<SocialTemplate> created;
    // The closure captures locals by reference and is itself a coroutine, so it has to stay alive
    // until its body ends. Keeping it in the named local `call`, awaited below in the same frame,
    // ensures that.
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { created = co_await api->createSocial(*name); };
    const std::function<QString(const QString&)> lead = &AppLocalizations::planCreateFailed;
    co_await runPlanCall(guard, call, lead);
    // Still null when the request threw, because the assignment inside `call` was then never
    // reached.
    co_return created;
}

QCoro::Task<> renameSocial(QWidget* view, PlanInputs inputs, Ptr<SocialTemplate> social)
{
    const std::shared_ptr<SocialsApi> api = inputs.socialsApi.value();
    if (!api || !social)
        co_return;
    // Captures the api and the id by value, so the closure depends neither on `social` nor on this
    // function's locals. Only the name is set in SocialChanges; the other fields keep their
    // defaults.
    const std::function<QCoro::Task<>(QString)> send = [api, id = QString::fromStdString(social->id())](QString name) -> QCoro::Task<> {
        SocialChanges changes;
        changes.name = name.toStdString();
        co_await api->updateSocial(id, std::move(changes));
    };
    const QString current = QString::fromStdString(social->name());
    co_await renamePlanWith(view, current, send);
}

QCoro::Task<bool> deleteSocial(QWidget* view, PlanInputs inputs, Ptr<SocialTemplate> social)
{
    const std::shared_ptr<SocialsApi> api = inputs.socialsApi.value();
    if (!api || !social)
        co_return false;
    // The id is copied out of the template here, as in renameSocial, so the closure holds all that
    // the request needs.
    const std::function<QCoro::Task<>()> send = [api, id = QString::fromStdString(social->id())]() -> QCoro::Task<> {
        co_await api->deleteSocial(id);
    };
    const QString message = SocialTexts::deleteMessage();
    const QString name = QString::fromStdString(social->name());
    const bool deleted = co_await deletePlanWith(view, message, name, send);
    co_return deleted;
}

// Asks the user, sends the stop and then polls until the room shows no active social. False covers
// a refusal, a stop that was not sent and a wait that ran out; true means only that nothing is
// running in the current room value, which may also be null.
QCoro::Task<bool> replaceRunningSocial(QWidget* view, PlanInputs inputs, QString runningName, Ptr<SocialTemplate> social)
{
    const QPointer<QWidget> guard(view);
    if (!social)
        co_return false;
    const QString name = QString::fromStdString(social->name());
    const bool confirmed = co_await confirmReplaceSocial(view, name, runningName);
    if (!confirmed)
        co_return false;
    // A stop that never went out can never land: waiting for it would only hold the user up.
    if (!inputs.connection.stopSocial(true)) {
        // The confirmation was awaited, so the view may be gone by now; the notice is then skipped
        // but the result stays false.
        if (guard)
            ui::showRoomChangeNotSaved(guard);
        co_return false;
    }
    // The room is read afresh at each look: every "room_state" stored meanwhile counts.
    for (int waits = kPlanPolls;; --waits) {
        const Ptr<protocol::Room> room = inputs.room.value();
        if (!room || !room->activeSocial())
            co_return true;
        // The test comes after the look, so there is one look more than there are pauses: with 3
        // polls the room is read at waits 3, 2, 1 and 0, with 3 pauses between.
        if (waits == 0)
            co_return false;
        co_await Pause(inputs.scheduler, kPlanPollInterval);
    }
}

// Returns true only when the server accepted the start and, for PlanStartMode::now, the launch of
// the first item ended without an exception. onFix is called when the user chooses to repair a
// dance, and the result is then false, since nothing was started.
QCoro::Task<bool> startSocial(QWidget* view, PlanInputs inputs, Ptr<SocialTemplate> social, PlanStartMode mode, PlanFixCallback onFix)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<SocialsApi> api = inputs.socialsApi.value();
    const Ptr<protocol::Room> room = inputs.room.value();
    if (!api || !room || !social)
        co_return false;
    // The ids are copied because the values behind `inputs` can change during the awaits below;
    // roomId records the room the user asked for.
    const std::string socialId = social->id();
    const std::string roomId = room->id();
    // Captures by reference, so it may only be called from within this coroutine. It does nothing
    // when the view is gone or no callback was given.
    const auto fix = [&](const std::string& slotId) {
        if (guard && onFix)
            onFix(PlanFixTarget{.kind = PlanKind::social, .planId = socialId, .slotId = slotId});
    };

    // Nothing goes to the server while a dance cannot play as far as this client knows.
    const Ptr<protocol::Library> library = inputs.library.value();
    const SharedList<protocol::Playlist> playlists = inputs.playlists.value();
    QStringList unplayable;
    std::string firstUnplayable;
    for (const auto& slot : social->slotList()) {
        // Null slots are skipped, while a slot without a source counts as unplayable just like one
        // whose source cannot be resolved.
        if (!slot || (slot->source() && socialDanceResolvable(*slot->source(), library.get(), *playlists)))
            continue;
        // Must run before the append below, while the list is still empty, so that the id belongs
        // to the first line of the dialog.
        if (unplayable.isEmpty())
            firstUnplayable = slot->id();
        unplayable << AppLocalizations::planNotReadyLine(QString::fromStdString(slot->label()));
    }
    if (!unplayable.isEmpty()) {
        const bool fixIt = co_await showPlanNotReadyDialog(view, unplayable, true);
        if (fixIt)
            fix(firstUnplayable);
        co_return false;
    }

    // A running social made from this same template does not take this branch: the request goes
    // out and the server decides, possibly with SocialAlreadyActiveException.
    if (const auto running = room->activeSocial(); running && running->templateId() != socialId) {
        const QString runningName = QString::fromStdString(running->name());
        const bool gone = co_await replaceRunningSocial(view, inputs, runningName, social);
        if (!gone || !guard)
            co_return false;
        // The wait also ends when the room is gone: the social must start only where it was asked
        // for, so the user must still be in that room.
        const Ptr<protocol::Room> now = inputs.room.value();
        if (!now || now->id() != roomId)
            co_return false;
    }

    // C++ does not allow co_await inside a catch handler, so the handlers only record what
    // happened and the dialogs are shown after the try block.
    std::exception_ptr failure;
    std::optional<std::vector<SocialSlotWarning>> refused;
    bool alreadyActive = false;
    try {
        const QString planId = QString::fromStdString(socialId);
        const QString inRoom = QString::fromStdString(roomId);
        const SocialStartResult started = co_await api->playInRoom(planId, inRoom);
        // Reached only once playInRoom has returned, so a refused start does not enter the
        // recents.
        inputs.recents.touch(PlanKind::social, socialId);
        if (mode == PlanStartMode::now) {
            // Matches by the instance id that this start returned rather than by template id, so
            // the launch looks for items of this very run.
            const PlanItemTest belongs = [instance = started.socialInstanceId](const protocol::QueueItem& item) {
                return item.socialInstanceId() == instance;
            };
            const PlanLaunchInputs launch{inputs.room, inputs.connection, inputs.scheduler};
            co_await startFirstQueueItem(launch, guard.data(), belongs);
        }
        co_return true;
    } catch (const SocialNotConfiguredException& refusal) {
        refused = refusal.warnings();
    } catch (const SocialAlreadyActiveException&) {
        alreadyActive = true;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!guard)
        co_return false;
    if (refused) {
        // A refusal may carry no warnings. The dialog then gets one general line and no fix
        // option, and `canFix` also keeps front() from being called on an empty vector.
        const bool canFix = !refused->empty();
        QStringList lines;
        for (const auto& warning : *refused)
            lines << AppLocalizations::planNotReadyLine(warning.describe());
        if (lines.isEmpty())
            lines << AppLocalizations::roundNothingPlayable();
        const bool fixIt = co_await showPlanNotReadyDialog(view, lines, canFix);
        if (fixIt && canFix)
            fix(refused->front().slotId);
        co_return false;
    }
    if (alreadyActive) {
        const Ptr<protocol::Room> now = inputs.room.value();
        // The server reports a running social that the local room does not show, so there is no
        // name to ask about and the user only gets a notice.
        if (!now || !now->activeSocial()) {
            showPlanFailure(guard, SocialTexts::alreadyRunning());
            co_return false;
        }
        const QString runningName = QString::fromStdString(now->activeSocial()->name());
        const bool gone = co_await replaceRunningSocial(view, inputs, runningName, social);
        if (!gone || !guard)
            co_return false;
        // Starts over from the top, so the library, playlists and room are read again. A further
        // round needs another confirmation from the user, so this cannot repeat unattended.
        const bool restarted = co_await startSocial(view, inputs, social, mode, onFix);
        co_return restarted;
    }
    // The other outcomes have returned by now, so `failure` holds the caught exception.
    showPlanFailure(guard, AppLocalizations::planStartFailed(QString::fromStdString(social->name()), humanizeError(failure)));
    co_return false;
}

} // namespace fc::screens
