/*
 * Binds rounds to the plan flow shared by the plan kinds. RoundKind hands the flow's create,
 * rename and delete templates the service, the texts and the API calls for a round, so those three
 * entry points only forward to it. Starting needs more: startRound packs a local check, a
 * question, the request and a reading of the server's refusal into callbacks, and startPlan drives
 * them. The callbacks share the round, its id and the API object, which stay alive for as long as
 * startRound is suspended.
 */
#include "screens/plans/rounds_actions.h"

#include "l10n/app_localizations.h"
#include "screens/plans/flow/plan_flow.h"
#include "screens/plans/round_rules.h"
#include "services/plans/plan_apis.h"
#include "ui/overlays/app_sheet.h"

#include <QWidget>

#include <exception>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::RoundTemplate;

namespace {

// What a round gives the plan flow's create, rename and delete.
struct RoundKind {
    using Plan = RoundTemplate;
    using Api = RoundsApi;
    static const ServiceHolder<RoundsApi>& service(const PlanInputs& inputs) { return inputs.roundsApi; }
    static QString nameTitle() { return AppLocalizations::roundNameTitle(); }
    static QString deleteMessage() { return AppLocalizations::roundDeleteMessage(); }
    // The API pointer and the strings are taken by value because a coroutine keeps its own copies
    // of value parameters; references could end while the request is under way.
    static QCoro::Task<Ptr<RoundTemplate>> create(std::shared_ptr<RoundsApi> api, QString name)
    {
        const Ptr<RoundTemplate> created = co_await api->createRound(name);
        co_return created;
    }
    static QCoro::Task<> rename(std::shared_ptr<RoundsApi> api, QString id, QString name)
    {
        // Only the name is set, so the update carries no other change to the round.
        RoundChanges changes;
        changes.name = name.toStdString();
        co_await api->updateRound(id, changes);
    }
    static QCoro::Task<> remove(std::shared_ptr<RoundsApi> api, QString id) { co_await api->deleteRound(id); }
};

} // namespace

QCoro::Task<Ptr<RoundTemplate>> createBlankRound(QWidget* view, PlanInputs inputs)
{
    // Not a coroutine itself: it passes on the flow's task, and the caller awaits that one.
    return createPlan<RoundKind>(view, inputs);
}

QCoro::Task<> renameRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round)
{
    return renamePlan<RoundKind>(view, inputs, std::move(round));
}

QCoro::Task<bool> deleteRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round)
{
    return deletePlan<RoundKind>(view, inputs, std::move(round));
}

QCoro::Task<bool> startRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round, PlanStartMode mode, PlanFixCallback onFix)
{
    // Read once and held, so the whole start talks to the same API object even if the holder's
    // value changes meanwhile.
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    if (!api || !round)
        co_return false;
    // Copied out so that fixAt and the steps own the id. fixAt is itself copied into two of the
    // callbacks below.
    const std::string roundId = round->id();
    const auto fixAt = [roundId](const std::string& slotId) {
        return PlanFixTarget{.kind = PlanKind::round, .planId = roundId, .slotId = slotId};
    };
    PlanStartSteps steps{
        .kind = PlanKind::round,
        .planId = roundId,
        .name = QString::fromStdString(round->name()),
        // Checked against the library and playlists as this client knows them.
        .checkLocally = [&inputs, round, fixAt]() -> std::optional<PlanNotReady> {
            // Read when the check runs, not when the steps are built, so it sees the current
            // library and playlists. `inputs` is captured by reference: it lives in this
            // coroutine's frame, which is why the steps must not outlast the co_await of
            // startPlan.
            const SharedList<protocol::Playlist> playlists = inputs.playlists.value();
            const Ptr<protocol::Library> library = inputs.library.value();
            const auto unplayable = unplayableSlots(*round, RoundSlotCheck(library, *playlists));
            if (unplayable.empty())
                return std::nullopt;
            // The list is not empty here, so front() is valid; Fix leads to the first dance that
            // cannot play.
            return PlanNotReady{.lines = roundNotReadyLines(unplayable, library.get()), .fix = fixAt(unplayable.front()->id())};
        },
        // In the modes now and after-this-song, dances without a dance folder play any song.
        .beforeSend = [view, round, mode](Ptr<protocol::Room>) -> QCoro::Task<bool> {
            // Mode end never asks, as its label list stays empty. The lambda is a coroutine whose
            // captures live in the lambda object, so that object has to exist until the answer is
            // in.
            const QStringList anySong = mode == PlanStartMode::end ? QStringList() : anySongLabels(*round);
            if (anySong.isEmpty())
                co_return true;
            const bool startAnyway = co_await confirmAnySongStart(view, anySong);
            co_return startAnyway;
        },
        .send = [api](QString planId, QString roomId, std::optional<QString> afterItemId) -> QCoro::Task<PlanStarted> {
            const RoundMaterializeResult started = co_await api->playInRoom(planId, roomId, afterItemId);
            // Items are matched by the instance id of this one start, not by the plan id, so items
            // from another start of the same round do not count. The id is copied because
            // `started` ends with this coroutine.
            const PlanItemTest belongs = [instance = started.roundInstanceId](const protocol::QueueItem& item) {
                return item.roundInstanceId() == instance;
            };
            co_return PlanStarted{.belongs = belongs, .placed = started.placement.has_value()};
        },
        // A refusal (409) lists the dances the server named.
        .refusalOf = [fixAt](std::exception_ptr failure) -> std::optional<PlanNotReady> {
            // Rethrowing is the way to sort an exception_ptr by type. Only the not-configured
            // refusal becomes a not-ready answer; none for any other failure leaves it to the
            // flow.
            try {
                std::rethrow_exception(failure);
            } catch (const RoundNotConfiguredException& refusal) {
                const std::vector<RoundSlotWarning>& refused = refusal.warnings();
                // Stays empty when the server named no dance, since there is then no slot to open.
                std::optional<PlanFixTarget> fix;
                if (!refused.empty())
                    fix = fixAt(refused.front().slotId);
                return PlanNotReady{.lines = roundRefusalLines(refused), .fix = fix};
            } catch (...) {
                return std::nullopt;
            }
        },
    };
    // Awaited here rather than returned as a task, because the callbacks refer to this frame.
    const bool started = co_await startPlan(view, inputs, std::move(steps), mode, std::move(onFix));
    co_return started;
}

QCoro::Task<bool> confirmAnySongStart(QWidget* view, QStringList labels)
{
    const QString title = AppLocalizations::roundAnySongTitle();
    const QString body = roundAnySongBody(labels);
    const QString cancel = AppLocalizations::cancelButton();
    const QString start = AppLocalizations::roundStartAnyway();
    const bool confirmed = co_await ui::confirmAppAlert(view, title, body, cancel, start);
    co_return confirmed;
}

} // namespace fc::screens
