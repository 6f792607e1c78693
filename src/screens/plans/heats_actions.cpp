#include "screens/plans/heats_actions.h"

#include "actions/plan_launch.h"
#include "l10n/app_localizations.h"
#include "l10n/heat_texts.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/plan_dialogs.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"

#include <QPointer>
#include <QWidget>

#include <exception>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::HeatTexts;
using protocol::HeatTemplate;
using protocol::Ptr;

QCoro::Task<Ptr<HeatTemplate>> createHeat(QWidget* view, PlanInputs inputs)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<HeatsApi> api = inputs.heatsApi.value();
    if (!api)
        co_return {};
    const QString title = HeatTexts::nameTitle();
    const std::optional<QString> name = co_await askNewPlanName(view, title);
    if (!name)
        co_return {};
    Ptr<HeatTemplate> created;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { created = co_await api->createHeat(*name); };
    const std::function<QString(const QString&)> lead = &AppLocalizations::planCreateFailed;
    co_await runPlanCall(guard, call, lead);
    co_return created;
}

QCoro::Task<> renameHeat(QWidget* view, PlanInputs inputs, Ptr<HeatTemplate> heat)
{
    const std::shared_ptr<HeatsApi> api = inputs.heatsApi.value();
    if (!api || !heat)
        co_return;
    const std::function<QCoro::Task<>(QString)> send = [api, id = QString::fromStdString(heat->id())](QString name) -> QCoro::Task<> {
        co_await api->renameHeat(id, name);
    };
    const QString current = QString::fromStdString(heat->name());
    co_await renamePlanWith(view, current, send);
}

QCoro::Task<bool> deleteHeat(QWidget* view, PlanInputs inputs, Ptr<HeatTemplate> heat)
{
    const std::shared_ptr<HeatsApi> api = inputs.heatsApi.value();
    if (!api || !heat)
        co_return false;
    const std::function<QCoro::Task<>()> send = [api, id = QString::fromStdString(heat->id())]() -> QCoro::Task<> {
        co_await api->deleteHeat(id);
    };
    const QString message = HeatTexts::deleteMessage();
    const QString name = QString::fromStdString(heat->name());
    const bool deleted = co_await deletePlanWith(view, message, name, send);
    co_return deleted;
}

QCoro::Task<bool> startHeat(QWidget* view, PlanInputs inputs, Ptr<HeatTemplate> heat, PlanStartMode mode, PlanFixCallback onFix)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<HeatsApi> api = inputs.heatsApi.value();
    const Ptr<protocol::Room> room = inputs.room.value();
    if (!api || !room || !heat)
        co_return false;

    const std::optional<std::string> anchor = mode == PlanStartMode::afterCurrent ? planAnchorItemId(*room) : std::nullopt;
    // A warning names its round by the heat's reference when the server's name is empty.
    const std::function<Ptr<protocol::RoundTemplate>(const std::string&)> roundById = [rounds = &inputs.rounds](const std::string& id) {
        return rounds->byId(id);
    };
    std::exception_ptr failure;
    std::optional<std::vector<HeatSlotWarning>> refused;
    try {
        std::optional<QString> afterItemId;
        if (anchor)
            afterItemId = QString::fromStdString(*anchor);
        const QString planId = QString::fromStdString(heat->id());
        const QString roomId = QString::fromStdString(room->id());
        const HeatMaterializeResult started = co_await api->playInRoom(planId, roomId, afterItemId);
        inputs.recents.touch(PlanKind::heat, heat->id());
        const PlanItemTest belongs = [instance = started.heatInstanceId](const protocol::QueueItem& item) {
            return item.heatInstanceId() == instance;
        };
        const PlanLaunchInputs launch{inputs.room, inputs.connection, inputs.scheduler};
        if (mode == PlanStartMode::now)
            co_await startFirstQueueItem(launch, guard.data(), belongs);
        else if (anchor && !started.placement)
            co_await placePlanAfter(launch, guard.data(), belongs, *anchor);
        if (!started.warnings.empty() && guard) {
            QStringList described;
            for (const HeatSlotWarning& warning : started.warnings)
                described << heatWarningText(warning, *heat, roundById);
            showPlanFailure(guard, described.join(QStringLiteral(" \u00b7 ")));
        }
        co_return true;
    } catch (const HeatEmptyException& refusal) {
        refused = refusal.warnings();
    } catch (...) {
        failure = std::current_exception();
    }

    if (!guard)
        co_return false;
    if (refused) {
        const std::optional<PlanFixTarget> target = heatFixTarget(*heat, *refused, roundById);
        QStringList lines;
        for (const HeatSlotWarning& warning : *refused)
            lines << AppLocalizations::planNotReadyLine(heatWarningText(warning, *heat, roundById));
        if (lines.isEmpty())
            lines << AppLocalizations::roundNothingPlayable();
        const bool fixIt = co_await showPlanNotReadyDialog(view, lines, target.has_value());
        if (fixIt && target && guard && onFix)
            onFix(*target);
        co_return false;
    }
    showPlanFailure(guard, AppLocalizations::planStartFailed(QString::fromStdString(heat->name()), humanizeError(failure)));
    co_return false;
}

} // namespace fc::screens
