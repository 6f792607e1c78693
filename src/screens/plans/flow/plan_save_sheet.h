#pragma once
// The plans' settings sheets that keep their values until "Save" (a round's play time and default
// break, a heat's overrides for one of its rounds): "Cancel" closes; "Save" sends the sheet's change
// once and closes after it went through. Signed out Save does nothing and the sheet stays; a failure
// says "Couldn't save the change. <reason>" and the sheet stays open with its values. A second Save
// while one is under way does nothing.

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace fc::screens {

// Sends a sheet's change; throws what the service throws.
using PlanSheetSend = std::function<QCoro::Task<>()>;

struct PlanSaveSheet {
    QString title;
    std::optional<QString> subtitle;
    char16_t icon = 0;
    QString frameName;    // the frame's object name
    QString buttonsName;  // the buttons' object names: "<buttonsName>Cancel", "<buttonsName>Save"
    QString taskName;     // names the send in the log
    std::function<QWidget*(QWidget* parent)> makeBody;
    // What Save sends for the body as it stands: none while nobody is signed in; an empty send when
    // nothing changed (Save then just closes).
    std::function<std::optional<PlanSheetSend>(QWidget* body)> saveOf;
};

// Opens the sheet over `view`; completes when it closes.
QCoro::Task<> showPlanSaveSheet(QWidget* view, PlanSaveSheet sheet);

} // namespace fc::screens
