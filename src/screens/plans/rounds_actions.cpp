#include "screens/plans/rounds_actions.h"

#include "actions/plan_launch.h"
#include "l10n/app_localizations.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/round_rules.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Ptr;
using protocol::RoundTemplate;

QCoro::Task<Ptr<RoundTemplate>> createBlankRound(QWidget* view, PlanInputs inputs)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    if (!api)
        co_return {};
    const QString title = AppLocalizations::roundNameTitle();
    const std::optional<QString> name = co_await askNewPlanName(view, title);
    if (!name)
        co_return {};
    Ptr<RoundTemplate> created;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { created = co_await api->createRound(*name); };
    const std::function<QString(const QString&)> lead = &AppLocalizations::planCreateFailed;
    co_await runPlanCall(guard, call, lead);
    co_return created;
}

QCoro::Task<> renameRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round)
{
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    if (!api || !round)
        co_return;
    const std::function<QCoro::Task<>(QString)> send = [api, id = QString::fromStdString(round->id())](QString name) -> QCoro::Task<> {
        RoundChanges changes;
        changes.name = name.toStdString();
        co_await api->updateRound(id, std::move(changes));
    };
    const QString current = QString::fromStdString(round->name());
    co_await renamePlanWith(view, current, send);
}

QCoro::Task<bool> deleteRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round)
{
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    if (!api || !round)
        co_return false;
    const std::function<QCoro::Task<>()> send = [api, id = QString::fromStdString(round->id())]() -> QCoro::Task<> {
        co_await api->deleteRound(id);
    };
    const QString message = AppLocalizations::roundDeleteMessage();
    const QString name = QString::fromStdString(round->name());
    const bool deleted = co_await deletePlanWith(view, message, name, send);
    co_return deleted;
}

QCoro::Task<bool> startRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round, PlanStartMode mode, PlanFixCallback onFix)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    const Ptr<protocol::Room> room = inputs.room.value();
    if (!api || !room || !round)
        co_return false;
    const std::string roundId = round->id();
    const auto fix = [&](const std::string& slotId) {
        if (guard && onFix)
            onFix(PlanFixTarget{.kind = PlanKind::round, .planId = roundId, .slotId = slotId});
    };

    // Nothing goes to the server while a dance cannot play as far as this client knows.
    const SharedList<protocol::Playlist> playlists = inputs.playlists.value();
    const Ptr<protocol::Library> library = inputs.library.value();
    const auto unplayable = unplayableSlots(*round, RoundSlotCheck(library, *playlists));
    if (!unplayable.empty()) {
        const QStringList lines = roundNotReadyLines(unplayable, library.get());
        const bool fixIt = co_await showPlanNotReadyDialog(view, lines, true);
        if (fixIt)
            fix(unplayable.front()->id());
        co_return false;
    }
    const QStringList anySong = mode == PlanStartMode::end ? QStringList() : anySongLabels(*round);
    if (!anySong.isEmpty()) {
        const bool startAnyway = co_await confirmAnySongStart(view, anySong);
        if (!startAnyway || !guard)
            co_return false;
    }

    const std::optional<std::string> anchor = mode == PlanStartMode::afterCurrent ? planAnchorItemId(*room) : std::nullopt;
    std::exception_ptr failure;
    std::optional<std::vector<RoundSlotWarning>> refused;
    try {
        std::optional<QString> afterItemId;
        if (anchor)
            afterItemId = QString::fromStdString(*anchor);
        const QString planId = QString::fromStdString(roundId);
        const QString roomId = QString::fromStdString(room->id());
        const RoundMaterializeResult started = co_await api->playInRoom(planId, roomId, afterItemId);
        inputs.recents.touch(PlanKind::round, roundId);
        const PlanItemTest belongs = [instance = started.roundInstanceId](const protocol::QueueItem& item) {
            return item.roundInstanceId() == instance;
        };
        const PlanLaunchInputs launch{inputs.room, inputs.connection, inputs.scheduler};
        if (mode == PlanStartMode::now)
            co_await startFirstQueueItem(launch, guard.data(), belongs);
        else if (anchor && !started.placement)
            co_await placePlanAfter(launch, guard.data(), belongs, *anchor);
        co_return true;
    } catch (const RoundNotConfiguredException& refusal) {
        refused = refusal.warnings();
    } catch (...) {
        failure = std::current_exception();
    }

    if (!guard)
        co_return false;
    if (refused) {
        const bool canFix = !refused->empty();
        const QStringList lines = roundRefusalLines(*refused);
        const bool fixIt = co_await showPlanNotReadyDialog(view, lines, canFix);
        if (fixIt && canFix)
            fix(refused->front().slotId);
        co_return false;
    }
    showPlanFailure(guard, AppLocalizations::planStartFailed(QString::fromStdString(round->name()), humanizeError(failure)));
    co_return false;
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
