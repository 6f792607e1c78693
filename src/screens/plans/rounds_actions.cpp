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

namespace {

// The plans' failure notice, only while the view that started the operation is still there.
void showFailure(const QPointer<QWidget>& view, const QString& message)
{
    if (view)
        ui::showAppSnackBar(view, message, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
}

} // namespace

QCoro::Task<Ptr<RoundTemplate>> createBlankRound(QWidget* view, PlanInputs inputs)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    if (!api)
        co_return {};
    // The awaited calls get named values only: this compiler may end a temporary made in an
    // awaited expression while the coroutine is suspended.
    const QString title = AppLocalizations::roundNameTitle();
    const ui::PromptOptions options{.hint = std::nullopt, .initial = {}, .submitLabel = AppLocalizations::planCreateButton()};
    const std::optional<QString> name = co_await ui::promptText(view, title, options);
    if (!name || name->isEmpty() || !guard)
        co_return {};
    std::exception_ptr failure;
    try {
        Ptr<RoundTemplate> created = co_await api->createRound(*name);
        co_return created;
    } catch (...) {
        failure = std::current_exception();
    }
    showFailure(guard, AppLocalizations::planCreateFailed(humanizeError(failure)));
    co_return {};
}

QCoro::Task<> renameRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    if (!api || !round)
        co_return;
    const QString current = QString::fromStdString(round->name());
    const QString title = AppLocalizations::planRenameTitle();
    const ui::PromptOptions options{.hint = AppLocalizations::planNameHint(), .initial = current, .submitLabel = std::nullopt};
    const std::optional<QString> name = co_await ui::promptText(view, title, options);
    if (!name || name->isEmpty() || *name == current)
        co_return;
    RoundChanges changes;
    changes.name = name->toStdString();
    std::exception_ptr failure;
    try {
        const QString roundId = QString::fromStdString(round->id());
        co_await api->updateRound(roundId, std::move(changes));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    showFailure(guard, AppLocalizations::planRenameFailed(humanizeError(failure)));
}

QCoro::Task<bool> deleteRound(QWidget* view, PlanInputs inputs, Ptr<RoundTemplate> round)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<RoundsApi> api = inputs.roundsApi.value();
    if (!api || !round)
        co_return false;
    const QString message = AppLocalizations::roundDeleteMessage();
    const QString name = QString::fromStdString(round->name());
    const bool confirmed = co_await confirmPlanDelete(view, message, name);
    if (!confirmed)
        co_return false;
    std::exception_ptr failure;
    try {
        const QString roundId = QString::fromStdString(round->id());
        co_await api->deleteRound(roundId);
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    showFailure(guard, AppLocalizations::planDeleteFailed(humanizeError(failure)));
    co_return false;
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
    const auto unplayable = unplayableSlots(*round, RoundSlotCheck(inputs.library.value(), *playlists));
    if (!unplayable.empty()) {
        const QStringList lines = roundNotReadyLines(unplayable);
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
    showFailure(guard, AppLocalizations::planStartFailed(QString::fromStdString(round->name()), humanizeError(failure)));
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
