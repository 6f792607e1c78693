#pragma once
// The rules of voice commands, plain functions tested from tables: what the interpreter is told
// about the client's state, which plans the client runs itself, their parameters, the plan card's
// lines and running a plan against the room's commands.

#include "protocol/json_fields.h"
#include "protocol/room.h"
#include "services/account/voice_api.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace fc {
class ConnectionController;
namespace audio {
class PlayerController;
}
} // namespace fc

namespace fc::screens {

// What the interpreter is told about the client's state: {"inRoom": false} without a room.
protocol::Json voiceAppStateSummary(const protocol::Room* room);
// "direct_command" with confidence at least 0.55 and one of the actions the client can run.
bool voicePlanExecutable(const VoicePlan& plan);
// The speed of "speed", "multiplier", "value" or "percent" (first present); above 2 counts as a
// percentage. None for anything that is not a finite number.
std::optional<double> voiceSpeedParam(const VoicePlan& plan);
// The trimmed text of `key` when it is a text with more than blanks.
std::optional<QString> voiceStringParam(const VoicePlan& plan, const std::string& key);
// The confidence as a whole percentage, halves away from zero.
qint64 voiceConfidencePercent(double confidence);

// The plan card's detail lines: "Action" always, "Parameters" and "Tools" when there is something.
struct VoicePlanLines {
    QString action;
    std::optional<QString> parameters;
    std::optional<QString> tools;
};
VoicePlanLines voicePlanLines(const VoiceInterpretResponse& response);

// The commands a plan can give, so the rules run against a recording double in tests. Each returns
// whether it reached the room: false when nothing could go out (no room on the session, a dropped
// session holding its room), and then nothing was changed.
struct VoicePlanCommands {
    std::function<bool(bool playing)> setPlaying; // not forwarded to the master
    std::function<bool()> next;
    std::function<bool()> prev;
    std::function<bool(const std::string& trackId)> addToQueue; // at the end
    std::function<bool(double speed)> setSpeed;
    std::function<bool(double speed)> commitSpeed;
};
VoicePlanCommands voicePlanCommands(ConnectionController& connection, audio::PlayerController& player);

// Runs a plan: none on success, else the message to show (the not-saved text when a command could
// not go out; the commands after it are not run).
std::optional<QString> executeVoicePlan(const protocol::Room* room, const VoicePlan& plan, const VoicePlanCommands& commands);

} // namespace fc::screens
