#pragma once
// The questions the plan editors and the plan list ask through in-window alerts: a start that cannot
// go ahead because some dances have no playable song (with Fix when the caller can open the first
// of them), deleting a plan, and stopping the running social to start another. Each completes with
// true only for its confirming action; dismissing answers false.

#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace fc::screens {

// The not-ready dialog's body: the lead sentence, a gap, then each line (one per dance, "• …") as a
// paragraph of its own, in the given order.
QString planNotReadyBody(const QStringList& lines);

// "This plan can't start yet": with `canFix`, "Cancel" and a tonal "Fix" (true); otherwise only
// "OK". A long list scrolls.
QCoro::Task<bool> showPlanNotReadyDialog(QWidget* view, QStringList lines, bool canFix);

// "Delete “<plan>”?" with the caller's message, "Cancel" and "Delete" in the error colours.
QCoro::Task<bool> confirmPlanDelete(QWidget* view, QString message, QString planName);

// "Stop “<running>” and start “<new>”?" with "Cancel" and "Stop it and start this".
QCoro::Task<bool> confirmReplaceSocial(QWidget* view, QString newSocialName, QString runningSocialName);

// The plans' error notice, only while the view that started the operation is still there.
void showPlanFailure(const QPointer<QWidget>& view, const QString& message);

// Runs a plan's server call: true when it went through, else its failure is shown as
// `lead(reason)` (the plans' notice).
QCoro::Task<bool> runPlanCall(QPointer<QWidget> view, std::function<QCoro::Task<>()> call,
                              std::function<QString(const QString&)> lead);

} // namespace fc::screens
