#include "screens/plans/heats_actions.h"

#include "l10n/app_localizations.h"
#include "l10n/heat_texts.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/flow/plan_flow.h"
#include "services/plans/plan_apis.h"

#include <QWidget>

#include <exception>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::HeatTexts;
using protocol::HeatTemplate;
using protocol::Ptr;

namespace {

// What a heat gives the plan flow's create, rename and delete.
struct HeatKind {
    using Plan = HeatTemplate;
    using Api = HeatsApi;
    static const ServiceHolder<HeatsApi>& service(const PlanInputs& inputs) { return inputs.heatsApi; }
    static QString nameTitle() { return HeatTexts::nameTitle(); }
    static QString deleteMessage() { return HeatTexts::deleteMessage(); }
    static QCoro::Task<Ptr<HeatTemplate>> create(std::shared_ptr<HeatsApi> api, QString name)
    {
        const Ptr<HeatTemplate> created = co_await api->createHeat(name);
        co_return created;
    }
    static QCoro::Task<> rename(std::shared_ptr<HeatsApi> api, QString id, QString name) { co_await api->renameHeat(id, name); }
    static QCoro::Task<> remove(std::shared_ptr<HeatsApi> api, QString id) { co_await api->deleteHeat(id); }
};

} // namespace

QCoro::Task<Ptr<HeatTemplate>> createHeat(QWidget* view, PlanInputs inputs)
{
    return createPlan<HeatKind>(view, inputs);
}

QCoro::Task<> renameHeat(QWidget* view, PlanInputs inputs, Ptr<HeatTemplate> heat)
{
    return renamePlan<HeatKind>(view, inputs, std::move(heat));
}

QCoro::Task<bool> deleteHeat(QWidget* view, PlanInputs inputs, Ptr<HeatTemplate> heat)
{
    return deletePlan<HeatKind>(view, inputs, std::move(heat));
}

QCoro::Task<bool> startHeat(QWidget* view, PlanInputs inputs, Ptr<HeatTemplate> heat, PlanStartMode mode, PlanFixCallback onFix)
{
    const std::shared_ptr<HeatsApi> api = inputs.heatsApi.value();
    if (!api || !heat)
        co_return false;
    // A warning names its round by the heat's reference when the server's name is empty.
    const std::function<Ptr<protocol::RoundTemplate>(const std::string&)> roundById = [rounds = &inputs.rounds](const std::string& id) {
        return rounds->byId(id);
    };
    const auto describe = [heat, roundById](const HeatSlotWarning& warning) { return heatWarningText(warning, *heat, roundById); };
    PlanStartSteps steps{
        .kind = PlanKind::heat,
        .planId = heat->id(),
        .name = QString::fromStdString(heat->name()),
        // The server decides what can play and starts what it can; the dances left empty come back
        // as warnings.
        .send = [api, describe](QString planId, QString roomId, std::optional<QString> afterItemId) -> QCoro::Task<PlanStarted> {
            const HeatMaterializeResult started = co_await api->playInRoom(planId, roomId, afterItemId);
            const PlanItemTest belongs = [instance = started.heatInstanceId](const protocol::QueueItem& item) {
                return item.heatInstanceId() == instance;
            };
            QStringList described;
            for (const HeatSlotWarning& warning : started.warnings)
                described << describe(warning);
            co_return PlanStarted{.belongs = belongs, .placed = started.placement.has_value(), .warnings = described};
        },
        // Only when nothing at all can play; Fix opens the round of the first empty dance.
        .refusalOf = [heat, roundById, describe](std::exception_ptr failure) -> std::optional<PlanNotReady> {
            try {
                std::rethrow_exception(failure);
            } catch (const HeatEmptyException& refusal) {
                const std::vector<HeatSlotWarning>& refused = refusal.warnings();
                return PlanNotReady{.lines = planRefusalLines(refused, describe), .fix = heatFixTarget(*heat, refused, roundById)};
            } catch (...) {
                return std::nullopt;
            }
        },
    };
    const bool started = co_await startPlan(view, inputs, std::move(steps), mode, std::move(onFix));
    co_return started;
}

} // namespace fc::screens
