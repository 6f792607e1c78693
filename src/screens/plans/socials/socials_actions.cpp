/*
 * Binds socials to the shared plan flow and adds the step where one social replaces another
 * running in the room. Create, rename and delete pass SocialKind to the flow's templates.
 * startSocial fills a PlanStartSteps with callbacks that check the dances, clear the room, send
 * the start and sort failures, then hands them to startPlan. Both beforeSend and recover go
 * through replaceRunningSocial, which confirms, stops and polls the room. Each wait can see the
 * view destroyed or the room changed, so both are looked at again afterwards.
 */
#include "screens/plans/socials/socials_actions.h"

#include "l10n/app_localizations.h"
#include "l10n/social_texts.h"
#include "screens/plans/flow/plan_flow.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/socials/social_rules.h"
#include "screens/plans/socials/socials_dialogs.h"
#include "services/plans/plan_apis.h"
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

namespace {

// What a social gives the plan flow's create, rename and delete.
struct SocialKind {
    using Plan = SocialTemplate;
    using Api = SocialsApi;
    static const ServiceHolder<SocialsApi>& service(const PlanInputs& inputs) { return inputs.socialsApi; }
    static QString nameTitle() { return SocialTexts::nameTitle(); }
    static QString deleteMessage() { return SocialTexts::deleteMessage(); }
    // The service and the name are taken by value so that the coroutine's frame keeps them alive
    // across the request.
    static QCoro::Task<Ptr<SocialTemplate>> create(std::shared_ptr<SocialsApi> api, QString name)
    {
        const Ptr<SocialTemplate> created = co_await api->createSocial(name);
        co_return created;
    }
    static QCoro::Task<> rename(std::shared_ptr<SocialsApi> api, QString id, QString name)
    {
        SocialChanges changes;
        // Only the name is set; the other fields of the change set stay unset.
        changes.name = name.toStdString();
        co_await api->updateSocial(id, changes);
    }
    static QCoro::Task<> remove(std::shared_ptr<SocialsApi> api, QString id) { co_await api->deleteSocial(id); }
};

} // namespace

QCoro::Task<Ptr<SocialTemplate>> createSocial(QWidget* view, PlanInputs inputs)
{
    // Not a coroutine itself: it hands back the flow's task, and its own inputs may end before
    // that task does. The same holds for renameSocial and deleteSocial.
    return createPlan<SocialKind>(view, inputs);
}

QCoro::Task<> renameSocial(QWidget* view, PlanInputs inputs, Ptr<SocialTemplate> social)
{
    return renamePlan<SocialKind>(view, inputs, std::move(social));
}

QCoro::Task<bool> deleteSocial(QWidget* view, PlanInputs inputs, Ptr<SocialTemplate> social)
{
    return deletePlan<SocialKind>(view, inputs, std::move(social));
}

QCoro::Task<bool> replaceRunningSocial(QWidget* view, PlanInputs inputs, QString runningName, Ptr<SocialTemplate> social)
{
    // The view can be destroyed while the question is open. After that wait it is reached only
    // through this guard, which turns null with the widget.
    const QPointer<QWidget> guard(view);
    if (!social)
        co_return false;
    const QString name = QString::fromStdString(social->name());
    const bool confirmed = co_await confirmReplaceSocial(view, name, runningName);
    if (!confirmed)
        co_return false;
    // A stop that never went out can never land: waiting for it would only hold the user up.
    if (!inputs.connection.stopSocial(true)) {
        if (guard)
            ui::showRoomChangeNotSaved(guard);
        co_return false;
    }
    // The room is read afresh at each look: every "room_state" stored meanwhile counts.
    for (int waits = kPlanPolls;; --waits) {
        const Ptr<protocol::Room> room = inputs.room.value();
        // Having no room at all also ends the wait with true, so a caller that cares which room it
        // is must compare ids itself, as beforeSend does.
        if (!room || !room->activeSocial())
            co_return true;
        if (waits == 0)
            co_return false;
        co_await Pause(inputs.scheduler, kPlanPollInterval);
    }
}

QCoro::Task<bool> startSocial(QWidget* view, PlanInputs inputs, Ptr<SocialTemplate> social, PlanStartMode mode, PlanFixCallback onFix)
{
    const std::shared_ptr<SocialsApi> api = inputs.socialsApi.value();
    if (!api || !social)
        co_return false;
    const std::string socialId = social->id();
    // Holds its own copy of the id, so the callbacks that copy this lambda do not depend on the
    // local variable.
    const auto fixAt = [socialId](const std::string& slotId) {
        return PlanFixTarget{.kind = PlanKind::social, .planId = socialId, .slotId = slotId};
    };
    // Several callbacks hold inputs by reference. That works because inputs lives in this
    // coroutine's frame, which stays suspended until startPlan finishes; the steps must not be
    // kept beyond that.
    PlanStartSteps steps{
        .kind = PlanKind::social,
        .planId = socialId,
        .name = QString::fromStdString(social->name()),
        // Checked against the library and playlists as this client knows them.
        .checkLocally = [&inputs, social, fixAt]() -> std::optional<PlanNotReady> {
            // Library and playlists are read when the check runs, not when the steps are built,
            // and the local pointers keep both alive through the loop.
            const Ptr<protocol::Library> library = inputs.library.value();
            const SharedList<protocol::Playlist> playlists = inputs.playlists.value();
            PlanNotReady unplayable;
            for (const auto& slot : social->slotList()) {
                // Null slots are ignored, but a dance without a source counts as unplayable even
                // before the library has arrived.
                if (!slot || (slot->source() && socialDanceResolvable(*slot->source(), library.get(), *playlists)))
                    continue;
                // Each unplayable dance gets a line, while the fix stays at the first: if the
                // second and third of three dances fail, there are two lines and the fix leads to
                // the second.
                if (!unplayable.fix)
                    unplayable.fix = fixAt(slot->id());
                unplayable.lines << AppLocalizations::planNotReadyLine(QString::fromStdString(slot->label()));
            }
            if (unplayable.lines.isEmpty())
                return std::nullopt;
            return unplayable;
        },
        // Another social running in the room goes first.
        .beforeSend = [view, &inputs, social, socialId](Ptr<protocol::Room> room) -> QCoro::Task<bool> {
            const auto running = room->activeSocial();
            // If the running social came from this same template, nothing is stopped here and the
            // start goes straight out.
            if (!running || running->templateId() == socialId)
                co_return true;
            const QString runningName = QString::fromStdString(running->name());
            const bool gone = co_await replaceRunningSocial(view, inputs, runningName, social);
            if (!gone)
                co_return false;
            // The wait also ends when the room is gone: the social must start only where it was
            // asked for, so the user must still be in that room.
            const Ptr<protocol::Room> now = inputs.room.value();
            co_return now && now->id() == room->id();
        },
        // A social mixes on its own: it is never placed behind the current song.
        .followsCurrentSong = false,
        .send = [api](QString planId, QString roomId, std::optional<QString>) -> QCoro::Task<PlanStarted> {
            const SocialStartResult started = co_await api->playInRoom(planId, roomId);
            // Songs are matched by the instance id this start returned, not by the template id, so
            // the test is tied to this one run.
            const PlanItemTest belongs = [instance = started.socialInstanceId](const protocol::QueueItem& item) {
                return item.socialInstanceId() == instance;
            };
            co_return PlanStarted{.belongs = belongs};
        },
        .refusalOf = [fixAt](std::exception_ptr failure) -> std::optional<PlanNotReady> {
            // Rethrowing is the way to sort a stored exception by type. Anything other than a
            // configuration refusal gives no value, meaning it is not a matter of unplayable
            // dances.
            try {
                std::rethrow_exception(failure);
            } catch (const SocialNotConfiguredException& refusal) {
                const std::vector<SocialSlotWarning>& refused = refusal.warnings();
                std::optional<PlanFixTarget> fix;
                // A refusal may list no warnings; front() on an empty list would be undefined, so
                // the fix then stays unset.
                if (!refused.empty())
                    fix = fixAt(refused.front().slotId);
                return PlanNotReady{.lines = planRefusalLines(refused), .fix = fix};
            } catch (...) {
                return std::nullopt;
            }
        },
        // A social that started meanwhile is replaced as well, then the start goes out once more.
        .recover = [view, &inputs, social, mode, onFix](std::exception_ptr failure) -> QCoro::Task<std::optional<bool>> {
            // The matching handler is left empty on purpose: C++ does not allow co_await inside a
            // handler, so the replacement runs after the try block. Other exceptions return no
            // value, which marks them as not handled here, whereas false means handled without a
            // start.
            try {
                std::rethrow_exception(failure);
            } catch (const SocialAlreadyActiveException&) {
            } catch (...) {
                co_return std::nullopt;
            }
            const Ptr<protocol::Room> now = inputs.room.value();
            // The server refused because a social is running, but this client's room shows none,
            // so there is no name to ask about and nothing to stop. A message is shown instead.
            if (!now || !now->activeSocial()) {
                showPlanFailure(view, SocialTexts::alreadyRunning());
                co_return false;
            }
            const QPointer<QWidget> guard(view);
            const QString runningName = QString::fromStdString(now->activeSocial()->name());
            const bool gone = co_await replaceRunningSocial(view, inputs, runningName, social);
            // The view is passed on to the next start, so it must have survived the question and
            // the wait.
            if (!gone || !guard)
                co_return false;
            // Runs the whole start again, local check included, because dances or library may have
            // changed while the old social was being stopped.
            const bool restarted = co_await startSocial(view, inputs, social, mode, onFix);
            co_return restarted;
        },
    };
    // Moving onFix here is fine, as recover took its own copy when the steps were built.
    const bool started = co_await startPlan(view, inputs, std::move(steps), mode, std::move(onFix));
    co_return started;
}

} // namespace fc::screens
