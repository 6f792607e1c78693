#pragma once
// The operations on a heat that the plan list and the heat editor call: create, rename and delete
// it, and start it in the current room.
//
// They run as the plan flow runs every kind's (flow/plan_flow.h); the server's next "heats_state"
// brings the change.
//
// A heat's start checks nothing locally: the server decides what can play, starts what it can and
// reports the dances that stayed empty in one notice; only when nothing at all can play does it
// refuse, and the not-ready dialog's Fix then opens the round of the first empty dance.

#include "protocol/plan_templates.h"
#include "screens/plans/plan_inputs.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace fc::screens {

// Asks for a name ("Name this heat", "Create") and creates a heat without rounds. None when
// cancelled, without a signed-in user, or on failure ("Couldn't create the plan. <reason>").
QCoro::Task<protocol::Ptr<protocol::HeatTemplate>> createHeat(QWidget* view, PlanInputs inputs);

// Asks for a new name ("Rename plan") and sends it; nothing when cancelled, empty or the same name.
QCoro::Task<> renameHeat(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::HeatTemplate> heat);

// Asks first; true once the server deleted the heat. Its rounds stay.
QCoro::Task<bool> deleteHeat(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::HeatTemplate> heat);

// True when the server accepted the heat. False without a signed-in user or a room (nothing shown),
// when nothing can play (the not-ready dialog; Fix hands the round and dance of the first warning
// to `onFix` when it still names one), and on any other failure ("Couldn't start <name>. <reason>").
// An accepted start with empty dances shows their warnings in one notice joined by " · ".
QCoro::Task<bool> startHeat(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::HeatTemplate> heat, PlanStartMode mode,
                            PlanFixCallback onFix);

} // namespace fc::screens
