#pragma once
// VoiceApi: voice commands. Transcribing a recording, interpreting a transcript into a plan of
// actions, and finding out whether the server offers voice commands at all.
//
// interpret and transcribeAudio accept any status from 200 to 299 and raise VoiceApiException
// otherwise; probeConfigured never raises for a status, only for failures of the HTTP layer.

#include "services/rest/rest_service.h"

#include "protocol/json_fields.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <vector>

namespace fc {

// The readers below are lenient where a value has a stated default and strict where a present
// text is of another JSON type (that fails with protocol::DecodeError).

struct VoicePlan {
    std::string actionType = "unsupported_intent";
    std::string interpretedGoal;
    std::optional<std::string> suggestedActionName;
    protocol::Json suggestedParameters = protocol::Json::object(); // an object of JSON values
    double confidence = 0.0;
    std::string userFacingReply;

    static VoicePlan fromJson(const protocol::Json& json);
};

struct VoiceToolResult {
    std::string toolName = "unknown";
    bool ok = false;
    std::optional<std::string> error;

    static VoiceToolResult fromJson(const protocol::Json& json);
};

// The server asks the user to review the interpreted intent. Only its presence is kept.
struct VoiceIntentReviewRequest {
    static VoiceIntentReviewRequest fromJson(const protocol::Json& json);
};

struct VoiceInterpretResponse {
    bool configured = false;
    VoicePlan plan;
    std::vector<VoiceToolResult> toolResults;
    std::optional<VoiceIntentReviewRequest> reviewRequest;

    static VoiceInterpretResponse fromJson(const protocol::Json& json);
};

struct VoiceTranscriptionResponse {
    bool configured = false;
    std::string transcript;

    static VoiceTranscriptionResponse fromJson(const protocol::Json& json);
};

// Whether the transcription endpoint's answer to an empty upload says voice commands are set up:
// 400 (it wanted a file) is true, 200 reads "configured" from the body, anything else is unknown.
std::optional<bool> voiceConfiguredFromProbe(int status, const QString& body);

class VoiceApi : public RestService {
public:
    using RestService::RestService;

    static constexpr std::chrono::milliseconds kVoiceTimeout{180'000};

    // POST /api/voice/interpret {"transcript", "roomId" (null outside a room), "currentScreen"
    // ("room" or "lobby"), "appStateSummary"}, 180 s.
    QCoro::Task<VoiceInterpretResponse> interpret(protocol::Json appStateSummary, QString currentScreen,
                                                  std::optional<QString> roomId, QString transcript) const;
    // Multipart POST /api/voice/transcribe with the recording as the one file part, 180 s.
    QCoro::Task<VoiceTranscriptionResponse> transcribeAudio(QString recordingPath) const;
    // GET /api/voice/status; when the server has no such route (404), an empty upload to the
    // transcription endpoint tells instead. None when neither answer says.
    QCoro::Task<std::optional<bool>> probeConfigured() const;
};

} // namespace fc
