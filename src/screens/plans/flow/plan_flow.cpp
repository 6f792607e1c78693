/*
 * Runs the dialogs, requests and failure notices of the plan operations as coroutines. Create,
 * rename and delete ask the user first, then give the caller's send and a function that words the
 * failure to runPlanCall. A start passes the local check, the kind's own question and the request,
 * and then plays or moves the new items by the mode. A failed start is tried as a refusal, then as
 * something the kind recovers from, and ends in a general notice. The view can be destroyed during
 * any wait, so QPointer guards stand in for it afterwards.
 */
#include "screens/plans/flow/plan_flow.h"

#include "actions/plan_launch.h"
#include "l10n/app_localizations.h"
#include "screens/plans/plan_dialogs.h"
#include "services/rest/humanize_error.h"
#include "ui/overlays/app_sheet.h"

#include <QWidget>

namespace fc::screens {

using l10n::AppLocalizations;

// The awaited calls get named values only: this compiler may end a temporary made in an awaited
// expression twice.

// ---- create, rename, delete ------------------------------------------------------------------------

namespace {

// Asks for a new plan's name under `title`: none when dismissed, empty, or the view went away.
QCoro::Task<std::optional<QString>> askNewPlanName(QWidget* view, QString title)
{
    // Taken before the first wait: the raw `view` would dangle if the widget were destroyed while
    // the prompt is open, whereas the guard turns null.
    const QPointer<QWidget> guard(view);
    const ui::PromptOptions options{.hint = std::nullopt, .initial = {}, .submitLabel = AppLocalizations::planCreateButton()};
    const std::optional<QString> name = co_await ui::promptText(view, title, options);
    if (!name || name->isEmpty() || !guard)
        co_return std::nullopt;
    co_return name;
}

// Asks for a new name for the plan now called `current`: none when dismissed, empty or unchanged.
QCoro::Task<std::optional<QString>> askPlanRename(QWidget* view, QString current)
{
    const QString title = AppLocalizations::planRenameTitle();
    const ui::PromptOptions options{.hint = AppLocalizations::planNameHint(), .initial = current, .submitLabel = std::nullopt};
    const std::optional<QString> name = co_await ui::promptText(view, title, options);
    // The comparison is exact, so changing "Waltz" to "waltz" counts as a new name and is sent.
    if (!name || name->isEmpty() || *name == current)
        co_return std::nullopt;
    co_return name;
}

} // namespace

QCoro::Task<> createPlanWith(QWidget* view, QString title, std::function<QCoro::Task<>(QString)> send)
{
    const QPointer<QWidget> guard(view);
    const std::optional<QString> name = co_await askNewPlanName(view, title);
    if (!name)
        co_return;
    // The lambda holds `name` and `send` by reference. Both live in this coroutine's frame, which
    // stays in place while runPlanCall is awaited below.
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { co_await send(*name); };
    // Passed as a function and not as finished text, because the reason it takes is known only
    // once the call has failed.
    const std::function<QString(const QString&)> lead = &AppLocalizations::planCreateFailed;
    co_await runPlanCall(guard, call, lead);
}

QCoro::Task<> renamePlanWith(QWidget* view, QString current, std::function<QCoro::Task<>(QString)> send)
{
    // askPlanRename does not look at the view after its prompt, so this guard is what carries the
    // view's state on to runPlanCall.
    const QPointer<QWidget> guard(view);
    const std::optional<QString> name = co_await askPlanRename(view, current);
    if (!name)
        co_return;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { co_await send(*name); };
    const std::function<QString(const QString&)> lead = &AppLocalizations::planRenameFailed;
    co_await runPlanCall(guard, call, lead);
}

QCoro::Task<bool> deletePlanWith(QWidget* view, QString message, QString name, std::function<QCoro::Task<>()> send)
{
    const QPointer<QWidget> guard(view);
    const bool confirmed = co_await confirmPlanDelete(view, message, name);
    if (!confirmed)
        co_return false;
    const std::function<QString(const QString&)> lead = &AppLocalizations::planDeleteFailed;
    // `send` takes no argument here, so it goes in as it is, without a wrapper. A declined
    // question returned false before this point.
    const bool deleted = co_await runPlanCall(guard, send, lead);
    co_return deleted;
}

// ---- start ----------------------------------------------------------------------------------------

QString planNotReadyLineOf(const QString& described)
{
    return AppLocalizations::planNotReadyLine(described);
}

QString planNothingPlayableLine()
{
    return AppLocalizations::roundNothingPlayable();
}

QCoro::Task<bool> startPlan(QWidget* view, PlanInputs inputs, PlanStartSteps steps, PlanStartMode mode, PlanFixCallback onFix)
{
    const QPointer<QWidget> guard(view);
    // Read once, so the kind's question, the anchor and the room id sent all use the same room,
    // even if inputs.room changes during a wait.
    const protocol::Ptr<protocol::Room> room = inputs.room.value();
    if (!room)
        co_return false;
    // Shows what cannot play; Fix opens the dance it names while the view is there.
    const auto notReady = [&](const PlanNotReady& found) -> QCoro::Task<> {
        // This lambda is itself a coroutine and refers to startPlan's locals and to `found`. Each
        // call has to be awaited on the spot, as below, to keep those references valid.
        const bool canFix = found.fix.has_value();
        const bool fixIt = co_await showPlanNotReadyDialog(view, found.lines, canFix);
        if (fixIt && canFix && guard && onFix)
            onFix(*found.fix);
    };

    // Nothing goes to the server while a dance cannot play as far as this client knows.
    if (steps.checkLocally) {
        const std::optional<PlanNotReady> unplayable = steps.checkLocally();
        if (unplayable) {
            co_await notReady(*unplayable);
            co_return false;
        }
    }
    if (steps.beforeSend) {
        const bool goOn = co_await steps.beforeSend(room);
        // A view that went away during the kind's step ends the start just as a refusal does,
        // before anything is sent.
        if (!goOn || !guard)
            co_return false;
    }

    // Fixed before the request, so the item named to the server and the one placePlanAfter uses
    // are the same even if the current song changes meanwhile. It stays empty in the other mode
    // and for kinds that do not follow the current song.
    const std::optional<std::string> anchor =
        mode == PlanStartMode::afterCurrent && steps.followsCurrentSong ? planAnchorItemId(*room) : std::nullopt;
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and dealt
    // with after the block.
    std::exception_ptr failure;
    try {
        std::optional<QString> afterItemId;
        if (anchor)
            afterItemId = QString::fromStdString(*anchor);
        const QString planId = QString::fromStdString(steps.planId);
        const QString roomId = QString::fromStdString(room->id());
        const PlanStarted started = co_await steps.send(planId, roomId, afterItemId);
        // Reached only when send did not throw, so a refused start leaves the recent plans as they
        // were.
        inputs.recents.touch(steps.kind, steps.planId);
        const PlanLaunchInputs launch{inputs.room, inputs.connection, inputs.scheduler};
        // The items are moved from here only when there is an anchor and the server has not
        // already placed them; without an anchor they stay where the server put them.
        if (mode == PlanStartMode::now)
            co_await startFirstQueueItem(launch, guard.data(), started.belongs);
        else if (anchor && !started.placed)
            co_await placePlanAfter(launch, guard.data(), started.belongs, *anchor);
        // Warnings do not make the start a failure: the notice appears and the result is still
        // true.
        if (!started.warnings.isEmpty())
            showPlanFailure(guard, started.warnings.join(QStringLiteral(" \u00b7 ")));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!guard)
        co_return false;
    if (steps.refusalOf) {
        const std::optional<PlanNotReady> refused = steps.refusalOf(failure);
        if (refused) {
            co_await notReady(*refused);
            co_return false;
        }
    }
    if (steps.recover) {
        // A set value is final even when it is false, and no general notice follows. Only an empty
        // one falls through to the notice below.
        const std::optional<bool> recovered = co_await steps.recover(failure);
        if (recovered)
            co_return *recovered;
    }
    showPlanFailure(guard, AppLocalizations::planStartFailed(steps.name, humanizeError(failure)));
    co_return false;
}

} // namespace fc::screens
