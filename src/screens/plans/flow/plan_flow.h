#pragma once
// The plan flow: create, rename, delete and start, one way for rounds, heats and socials. Each kind
// gives only what differs: its texts, its service's calls and its records (a kind's traits for
// create, rename and delete; PlanStartSteps for the start); the questions, the waits and the
// failures are the flow's.
//
// Each operation runs from a user's action in `view` (the dialogs and notices open over its window)
// and never throws: a failure ends in an error notice and a negative result. After every dialog and
// request the view is looked at again; once it is gone nothing more is shown and the result is
// negative, while a request already sent is never cancelled. None of them applies a REST answer to
// a holder: the server's next state of the kind's topic brings the change.

#include "protocol/plan_templates.h"
#include "screens/plans/plan_inputs.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace fc::screens {

// ---- create, rename, delete ------------------------------------------------------------------------

// What one kind gives create, rename and delete:
//   using Plan = <the kind's record>;  using Api = <the kind's service>;
//   static const ServiceHolder<Api>& service(const PlanInputs&);
//   static QString nameTitle();        // the create prompt's title
//   static QString deleteMessage();    // the delete question's message
//   static QCoro::Task<protocol::Ptr<Plan>> create(std::shared_ptr<Api>, QString name);
//   static QCoro::Task<> rename(std::shared_ptr<Api>, QString id, QString name);
//   static QCoro::Task<> remove(std::shared_ptr<Api>, QString id);
template <class Kind>
concept PlanKindCalls = requires(const PlanInputs& inputs, std::shared_ptr<typename Kind::Api> api, QString text) {
    { Kind::service(inputs).value() } -> std::convertible_to<std::shared_ptr<typename Kind::Api>>;
    { Kind::nameTitle() } -> std::convertible_to<QString>;
    { Kind::deleteMessage() } -> std::convertible_to<QString>;
    Kind::create(api, text);
    Kind::rename(api, text, text);
    Kind::remove(api, text);
};

// Asks for a name under `title` ("Create") and sends it by `send`. Nothing when dismissed, empty or
// the view went away; a failure shows "Couldn't create the plan. <reason>".
QCoro::Task<> createPlanWith(QWidget* view, QString title, std::function<QCoro::Task<>(QString)> send);
// Asks for a new name ("Rename plan") for the plan now called `current` and sends it by `send`;
// nothing when dismissed, empty or the same name. A failure shows "Couldn't rename the plan. <reason>".
QCoro::Task<> renamePlanWith(QWidget* view, QString current, std::function<QCoro::Task<>(QString)> send);
// Asks before deleting the plan called `name` (with the kind's `message`), then sends by `send`;
// true when it was deleted. A failure shows "Couldn't delete the plan. <reason>".
QCoro::Task<bool> deletePlanWith(QWidget* view, QString message, QString name, std::function<QCoro::Task<>()> send);

// The kind's plan, none when cancelled, without a signed-in user or on failure.
template <PlanKindCalls Kind>
QCoro::Task<protocol::Ptr<typename Kind::Plan>> createPlan(QWidget* view, PlanInputs inputs)
{
    const std::shared_ptr<typename Kind::Api> api = Kind::service(inputs).value();
    protocol::Ptr<typename Kind::Plan> created;
    if (!api)
        co_return created;
    // The awaited calls get named values only: this compiler may end a temporary made in an
    // awaited expression twice.
    const QString title = Kind::nameTitle();
    const std::function<QCoro::Task<>(QString)> send = [&](QString name) -> QCoro::Task<> {
        created = co_await Kind::create(api, std::move(name));
    };
    co_await createPlanWith(view, title, send);
    co_return created;
}

template <PlanKindCalls Kind>
QCoro::Task<> renamePlan(QWidget* view, PlanInputs inputs, protocol::Ptr<typename Kind::Plan> plan)
{
    const std::shared_ptr<typename Kind::Api> api = Kind::service(inputs).value();
    if (!api || !plan)
        co_return;
    const std::function<QCoro::Task<>(QString)> send = [api, id = QString::fromStdString(plan->id())](QString name) -> QCoro::Task<> {
        co_await Kind::rename(api, id, std::move(name));
    };
    const QString current = QString::fromStdString(plan->name());
    co_await renamePlanWith(view, current, send);
}

template <PlanKindCalls Kind>
QCoro::Task<bool> deletePlan(QWidget* view, PlanInputs inputs, protocol::Ptr<typename Kind::Plan> plan)
{
    const std::shared_ptr<typename Kind::Api> api = Kind::service(inputs).value();
    if (!api || !plan)
        co_return false;
    const std::function<QCoro::Task<>()> send = [api, id = QString::fromStdString(plan->id())]() -> QCoro::Task<> {
        co_await Kind::remove(api, id);
    };
    const QString message = Kind::deleteMessage();
    const QString name = QString::fromStdString(plan->name());
    const bool deleted = co_await deletePlanWith(view, message, name, send);
    co_return deleted;
}

// ---- start ----------------------------------------------------------------------------------------

// What the not-ready dialog shows: a line a dance, and the dance its Fix opens (none: only "OK").
struct PlanNotReady {
    QStringList lines;
    std::optional<PlanFixTarget> fix;
};

// What an accepted start tells the flow.
struct PlanStarted {
    PlanItemTest belongs;           // the queue items the start added
    bool placed = false;            // the server already put them where they were asked for
    QStringList warnings = {};      // what the start left out, shown in one notice joined by " · "
};

// What one kind gives the start. Only `send` is a must.
struct PlanStartSteps {
    PlanKind kind;
    std::string planId;
    QString name;
    // The dances that cannot play as far as this client knows; none when all can. While some cannot,
    // nothing goes to the server.
    std::function<std::optional<PlanNotReady>()> checkLocally = {};
    // A question or a wait before the start goes out, given the room as the start found it (the
    // any-song question, the replacement of a running social); false ends the start.
    std::function<QCoro::Task<bool>(protocol::Ptr<protocol::Room>)> beforeSend = {};
    // Whether "after this song" puts the plan's items behind the current song.
    bool followsCurrentSong = true;
    // Sends the start (after the item `afterItemId`, when given); throws what the service throws.
    std::function<QCoro::Task<PlanStarted>(QString planId, QString roomId, std::optional<QString> afterItemId)> send;
    // The server's refusal, when `failure` is one, as the not-ready dialog shows it.
    std::function<std::optional<PlanNotReady>(std::exception_ptr failure)> refusalOf = {};
    // A failure the kind answers itself (a social already running): the start's result, or none
    // when it is not one of those ("Couldn't start <name>. <reason>").
    std::function<QCoro::Task<std::optional<bool>>(std::exception_ptr failure)> recover = {};
};

// True when the server accepted the plan. False without a room (nothing shown), when a dance cannot
// play (locally or by the server's refusal; Fix hands the dance to `onFix`), when the kind's step
// before the start ends it, and on any other failure. Once accepted, the plan tops the recent plans
// and, by the mode, its first item plays or its items move behind the current song.
QCoro::Task<bool> startPlan(QWidget* view, PlanInputs inputs, PlanStartSteps steps, PlanStartMode mode, PlanFixCallback onFix);


// "• <described>", a line of the not-ready dialog; and the line that says nothing can play.
QString planNotReadyLineOf(const QString& described);
QString planNothingPlayableLine();

// The not-ready lines of a refusal's warnings, each told by `describe`: one a warning, or that nothing
// can play.
template <class Warning, class Describe>
QStringList planRefusalLines(const std::vector<Warning>& warnings, Describe describe)
{
    QStringList lines;
    for (const Warning& warning : warnings)
        lines << planNotReadyLineOf(describe(warning));
    if (lines.isEmpty())
        lines << planNothingPlayableLine();
    return lines;
}

// The same, each warning told by its own description.
template <class Warning>
QStringList planRefusalLines(const std::vector<Warning>& warnings)
{
    return planRefusalLines(warnings, [](const Warning& warning) { return warning.describe(); });
}

} // namespace fc::screens
