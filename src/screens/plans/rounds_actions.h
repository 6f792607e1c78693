#pragma once
// The operations on a round that the plan list, the round editor and the heat editor call: create a
// blank round, rename it, delete it, and start it in the current room.
//
// They run as the plan flow runs every kind's (flow/plan_flow.h); the server's next "rounds_state"
// brings the change.
//
// A start checks every dance against the library and playlists as this client knows them first and
// asks the server nothing while one cannot play (the not-ready dialog names each, Fix opens the
// first); in the modes now and after-this-song it asks before dances without a dance folder play any
// song. A refusal of the server (409) lists the dances it named. Once accepted, the round tops the
// recent plans and, by the mode, its first item plays or its items move behind the current song.

#include "protocol/plan_templates.h"
#include "screens/plans/plan_inputs.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

class QWidget;

namespace fc::screens {

// Asks for a name ("Name this round", "Create") and creates a round without dances. None when
// cancelled, without a signed-in user, or on failure ("Couldn't create the plan. <reason>").
QCoro::Task<protocol::Ptr<protocol::RoundTemplate>> createBlankRound(QWidget* view, PlanInputs inputs);

// Asks for a new name ("Rename plan") and sends it trimmed; nothing when cancelled, empty or the
// same name. A failure shows "Couldn't rename the plan. <reason>".
QCoro::Task<> renameRound(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::RoundTemplate> round);

// Asks first; true once the server deleted the round. A failure shows "Couldn't delete the plan.
// <reason>".
QCoro::Task<bool> deleteRound(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::RoundTemplate> round);

// True when the server accepted the round. False without a signed-in user or a room (nothing shown),
// when a dance cannot play (locally or by the server's refusal; Fix hands the first such dance to
// `onFix`), when the any-song question is declined, and on any other failure ("Couldn't start
// <name>. <reason>").
QCoro::Task<bool> startRound(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::RoundTemplate> round,
                             PlanStartMode mode, PlanFixCallback onFix);

// "Some dances will play any song": true only for "Start anyway".
QCoro::Task<bool> confirmAnySongStart(QWidget* view, QStringList labels);

} // namespace fc::screens
