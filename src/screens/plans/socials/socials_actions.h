#pragma once
// The operations on a social that the plan list and the social editor call: create, rename and
// delete it, and start it in the current room.
//
// They run as the plan flow runs every kind's (flow/plan_flow.h); a stop already sent is never
// cancelled either. The server's next "socials_state" brings the change.
//
// One social mixes in a room at a time. Starting another asks first, stops the running one with its
// unplayed songs, and waits until the room shows no social running (64 looks, 80 ms apart) before it
// asks the server; the start goes out only while the user is still in the same room.

#include "protocol/plan_templates.h"
#include "screens/plans/plan_inputs.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace fc::screens {

// Asks for a name ("Name this social", "Create") and creates a social without dances. None when
// cancelled, without a signed-in user, or on failure ("Couldn't create the plan. <reason>").
QCoro::Task<protocol::Ptr<protocol::SocialTemplate>> createSocial(QWidget* view, PlanInputs inputs);

// Asks for a new name ("Rename plan") and sends it; nothing when cancelled, empty or the same name.
QCoro::Task<> renameSocial(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::SocialTemplate> social);

// Asks first; true once the server deleted the social. A running instance keeps playing.
QCoro::Task<bool> deleteSocial(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::SocialTemplate> social);

// True when the server accepted the social. False without a signed-in user or a room (nothing
// shown), when a dance cannot play (locally or by the server's refusal; Fix hands the first such
// dance to `onFix`), when the user keeps the running social, when it has not gone in time or the
// user left the room meanwhile, and on any other failure ("Couldn't start <name>. <reason>"). A
// refusal because a social already runs leads through the replacement once more, then one more
// start.
QCoro::Task<bool> startSocial(QWidget* view, PlanInputs inputs, protocol::Ptr<protocol::SocialTemplate> social,
                              PlanStartMode mode, PlanFixCallback onFix);

// Asks to stop the running social for `social`; once confirmed stops it with its unplayed songs and
// waits for the room to show no running social. True when it has gone. A stop that cannot go out
// shows that the change was not saved and answers false at once.
QCoro::Task<bool> replaceRunningSocial(QWidget* view, PlanInputs inputs, QString runningName,
                                       protocol::Ptr<protocol::SocialTemplate> social);

} // namespace fc::screens
