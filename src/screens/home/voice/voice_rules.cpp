/*
 * Turns an interpreted voice plan into room commands and the texts around it.
 * voiceAppStateSummary() describes the room for the interpreter, and voicePlanExecutable() decides
 * whether the returned plan may run. executeVoicePlan() then reads the parameters through the
 * tolerant readers and calls a VoicePlanCommands, answering none on success and otherwise a
 * message to show. The functions keep no state between calls; voicePlanCommands() is what binds
 * the commands to a live session and player.
 */
#include "screens/home/voice/voice_rules.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "protocol/json_fields.h"
#include "services/rest/humanize_error.h"
#include "session/connection_controller.h"

#include <array>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Json;

namespace {

// Inclusive: a confidence of 0.55 passes, 0.54 does not.
constexpr double kVoiceMinConfidence = 0.55;

} // namespace

Json voiceAppStateSummary(const protocol::Room* room)
{
    if (!room)
        return Json{{"inRoom", false}};
    // Stays null when the room has no active item or when the active id matches nothing in the
    // queue. In the second case the id is still reported, with title and artist null.
    const protocol::QueueItem* active = nullptr;
    if (room->activeItemId()) {
        for (const auto& item : room->queue()) {
            if (item->id() == *room->activeItemId()) {
                active = item.get();
                break;
            }
        }
    }
    const protocol::Track* track = active ? active->track().get() : nullptr;
    Json summary = Json::object();
    summary["inRoom"] = true;
    summary["roomId"] = room->id();
    summary["roomName"] = room->name();
    summary["memberCount"] = room->members().size();
    summary["queueLength"] = room->queue().size();
    // Missing values are written as JSON null instead of being left out, so a summary with a room
    // has the same keys every time.
    summary["activeItemId"] = room->activeItemId() ? Json(*room->activeItemId()) : Json(nullptr);
    summary["activeTrackTitle"] = track ? Json(track->title()) : Json(nullptr);
    summary["activeTrackArtist"] = track && track->artist() ? Json(*track->artist()) : Json(nullptr);
    summary["playing"] = room->playing();
    summary["playbackMode"] = std::string(protocol::toJson(room->playbackMode()));
    return summary;
}

bool voicePlanExecutable(const VoicePlan& plan)
{
    // Must agree with the branches of executeVoicePlan(). A name added only here ends there as not
    // executable, and a name added only there is refused here.
    static const std::array<std::string_view, 8> actions{"play", "pause", "play_pause", "next_track", "previous_track",
                                                         "queue_track", "queue_and_play_track", "set_speed"};
    return plan.actionType == "direct_command" && plan.confidence >= kVoiceMinConfidence && plan.suggestedActionName
        && std::find(actions.begin(), actions.end(), *plan.suggestedActionName) != actions.end();
}

std::optional<double> voiceSpeedParam(const VoicePlan& plan)
{
    const Json& params = plan.suggestedParameters;
    if (!params.is_object())
        return std::nullopt;
    // The first key that is present and not null decides, even if its value is unusable. {"speed":
    // null, "percent": 110} gives 1.1, but {"speed": "fast", "value": 1.1} gives none, as the loop
    // does not go on to "value".
    for (const char* key : {"speed", "multiplier", "value", "percent"}) {
        const auto found = params.find(key);
        if (found == params.end() || found->is_null())
            continue;
        std::optional<double> number;
        if (found->is_number()) {
            number = found->get<double>();
        } else if (found->is_string()) {
            QString text = QString::fromStdString(found->get<std::string>());
            text.remove(QLatin1Char('%'));
            bool ok = false;
            const double parsed = text.trimmed().toDouble(&ok);
            if (ok)
                number = parsed;
        }
        // "NaN" and "inf" parse as numbers; neither is a speed a song can be stored with.
        if (!number || !std::isfinite(*number))
            return std::nullopt;
        // 120 becomes 1.2 while 1.2 stays as it is. Exactly 2 still counts as a factor. The range
        // is not limited here; executeVoicePlan() clamps the result.
        return *number > 2 ? *number / 100 : *number;
    }
    return std::nullopt;
}

std::optional<QString> voiceStringParam(const VoicePlan& plan, const std::string& key)
{
    const Json& params = plan.suggestedParameters;
    if (!params.is_object())
        return std::nullopt;
    // A value of another type is not converted: an id sent as the number 42 gives none.
    const auto found = params.find(key);
    if (found == params.end() || !found->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(found->get<std::string>()).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

qint64 voiceConfidencePercent(double confidence)
{
    // For display only, since voicePlanExecutable() compares the unrounded value: 0.546 reads as
    // 55 and still falls below the 0.55 limit.
    return static_cast<qint64>(std::round(confidence * 100));
}

VoicePlanLines voicePlanLines(const VoiceInterpretResponse& response)
{
    const VoicePlan& plan = response.plan;
    VoicePlanLines lines;
    lines.action = QString::fromStdString(plan.actionType) + QStringLiteral(" \u00b7 ")
        + (plan.suggestedActionName ? QString::fromStdString(*plan.suggestedActionName) : QStringLiteral("-"));
    const std::string parameters = plan.suggestedParameters.dump(2);
    // An empty object dumps as "{}" even with an indent, so this comparison is what leaves the
    // parameters line out.
    if (parameters != "{}")
        lines.parameters = QString::fromStdString(parameters);
    if (!response.toolResults.empty()) {
        QStringList tools;
        for (const VoiceToolResult& result : response.toolResults) {
            const QString name = QString::fromStdString(result.toolName);
            tools << (result.ok ? AppLocalizations::voiceToolDone(name)
                                : AppLocalizations::voiceToolFailed(name, QString::fromStdString(result.error.value_or(""))));
        }
        lines.tools = tools.join(QLatin1Char('\n'));
    }
    return lines;
}

VoicePlanCommands voicePlanCommands(ConnectionController& connection, audio::PlayerController& player)
{
    // The returned commands can outlive both objects. Once either is destroyed its pointer is
    // null, reaches() is false and each command answers false without touching anything.
    QPointer<ConnectionController> session(&connection);
    QPointer<audio::PlayerController> engine(&player);
    // Every step runs only while the session can send: the engine's steps reach the room through it,
    // and a play that could not go out would still start this device if it played the held room.
    const auto reaches = [session, engine] { return session && engine && session->sendsRoomCommands(); };
    // setPlaying and addToQueue pass on the session's own answer. The engine commands answer true
    // once the check has passed and the call was made.
    return {
        .setPlaying = [session, reaches](bool playing) { return reaches() && session->setPlaying(playing, false); },
        .next = [engine, reaches] {
            if (!reaches())
                return false;
            engine->next();
            return true;
        },
        .prev = [engine, reaches] {
            if (!reaches())
                return false;
            engine->prev();
            return true;
        },
        .addToQueue = [session, reaches](const std::string& id) { return reaches() && session->addToQueue(id); },
        .setSpeed = [engine, reaches](double speed) {
            if (!reaches())
                return false;
            engine->setSpeed(speed);
            return true;
        },
        .commitSpeed = [engine, reaches](double speed) {
            if (!reaches())
                return false;
            engine->commitSpeed(speed);
            return true;
        },
    };
}

std::optional<QString> executeVoicePlan(const protocol::Room* room, const VoicePlan& plan, const VoicePlanCommands& commands)
{
    if (!room)
        return AppLocalizations::voiceJoinRoomFirst();
    try {
        // Neither the action type nor the confidence is tested here, so a caller has to ask
        // voicePlanExecutable() first. A plan without a name falls through to the last branch.
        const std::string action = plan.suggestedActionName.value_or("");
        // "trackId" wins over "id". A "trackId" that is missing, blank or not a text falls back to
        // "id".
        const auto trackId = [&] {
            auto id = voiceStringParam(plan, "trackId");
            return id ? id : voiceStringParam(plan, "id");
        };
        // A plan that did not reach the room must not close the dialog as if it had run.
        bool sent = true;
        if (action == "play") {
            sent = commands.setPlaying(true);
        } else if (action == "pause") {
            sent = commands.setPlaying(false);
        } else if (action == "play_pause") {
            // Flips the state the room holds at this moment, not the one the interpreter was told
            // about earlier.
            sent = commands.setPlaying(!room->playing());
        } else if (action == "next_track") {
            sent = commands.next();
        } else if (action == "previous_track") {
            sent = commands.prev();
        } else if (action == "queue_track" || action == "queue_and_play_track") {
            const auto id = trackId();
            if (!id)
                return AppLocalizations::voiceNoTrackId();
            sent = commands.addToQueue(id->toStdString());
            // Playback is asked for only after the track was queued; if the first command fails,
            // the second is not sent.
            if (sent && action == "queue_and_play_track")
                sent = commands.setPlaying(true);
        } else if (action == "set_speed") {
            const auto speed = voiceSpeedParam(plan);
            if (!speed)
                return AppLocalizations::voiceNoSpeed();
            // A speed out of range is brought to the nearest limit rather than refused: a spoken
            // 200 percent is read as 2 and runs as 1.3, and 0.5 runs as 0.7.
            const double clamped = std::clamp(*speed, 0.7, 1.3);
            // Both steps get the same clamped value, and the commit is skipped when setting the
            // speed did not go out.
            sent = commands.setSpeed(clamped) && commands.commitSpeed(clamped);
        } else {
            return AppLocalizations::voiceNotExecutable();
        }
        if (!sent)
            return AppLocalizations::roomChangeNotSaved();
    } catch (const std::exception& error) {
        return humanizeError(error);
    }
    return std::nullopt;
}

} // namespace fc::screens
