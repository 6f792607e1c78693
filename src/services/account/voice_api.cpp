/*
 * Sends transcripts and recordings to the server's voice endpoints and reads the answers into
 * plain structs. Interpreting and transcribing go through check, then parseObject, then a fromJson
 * reader; the probe takes its own path and ends in true, false or unknown. The public methods only
 * gather arguments and start a coroutine with a copy of the client. The readers fill gaps with
 * defaults, so a sparse answer still yields a complete struct.
 */
#include "services/account/voice_api.h"

#include "services/rest/api_errors.h"

namespace fc {

namespace {

using protocol::Json;
namespace field = protocol::field;

// The value under key when it is an object; null otherwise.
const Json* objectOrNull(const Json& object, std::string_view key)
{
    // The pointer refers into the object passed in, so it is usable only while that object lives
    // unchanged. A value of another type is treated like a missing one.
    const Json* value = field::find(object, key);
    return value && value->is_object() ? value : nullptr;
}

Json parseObject(const QString& body, std::string_view what)
{
    Json value = field::parse(body.toStdString());
    field::requireObject(value, what);
    return value;
}

// "configured" of a JSON object body when it is a boolean; none for anything else.
std::optional<bool> configuredField(const QString& body)
{
    // Everything is caught, so a body that is not JSON counts as unknown and does not make the
    // probe fail.
    try {
        const Json value = field::parse(body.toStdString());
        if (!value.is_object())
            return std::nullopt;
        const Json* configured = field::find(value, "configured");
        // The type must match exactly: "configured" given as the text "true" is not a boolean and
        // yields none.
        if (!configured || !configured->is_boolean())
            return std::nullopt;
        return configured->get<bool>();
    } catch (...) {
        return std::nullopt;
    }
}

void check(int status, const QString& body, const char* label)
{
    // The exception text carries the status and the whole body, for example "POST
    // /api/voice/interpret failed: 503 busy".
    if (status < 200 || status > 299)
        throw VoiceApiException(QString::fromLatin1(label) + QStringLiteral(" failed: ") + QString::number(status)
                                + QLatin1Char(' ') + body);
}

QCoro::Task<VoiceInterpretResponse> interpretCall(ApiClient client, Json body)
{
    const ApiResponse response
        = co_await client.post(client.url(QStringLiteral("/api/voice/interpret")), std::move(body), VoiceApi::kVoiceTimeout);
    check(response.status, response.text(), "POST /api/voice/interpret");
    co_return VoiceInterpretResponse::fromJson(parseObject(response.text(), "voice interpret answer"));
}

QCoro::Task<VoiceTranscriptionResponse> transcribeCall(ApiClient client, QString recordingPath)
{
    // Every argument a named local: the co_await rule in the code map.
    QList<MultipartFile> files{MultipartFile::fromPath(recordingPath)};
    FormFields fields;
    ApiStreamedResponse response = co_await client.postMultipart(
        client.url(QStringLiteral("/api/voice/transcribe")), std::move(files), std::move(fields), VoiceApi::kVoiceTimeout);
    // Take the status before readBody: the response is moved into that call and must not be read
    // afterwards.
    const int status = response.status();
    const QString body = co_await client.readBody(std::move(response));
    // The body is read before the status is judged because a refusal puts it into the error text.
    check(status, body, "POST /api/voice/transcribe");
    co_return VoiceTranscriptionResponse::fromJson(parseObject(body, "voice transcription answer"));
}

QCoro::Task<std::optional<bool>> probeCall(ApiClient client)
{
    const ApiResponse status = co_await client.get(client.url(QStringLiteral("/api/voice/status")));
    // A 200 is final: if its body has no boolean "configured", the result is unknown and no upload
    // is tried.
    if (status.status == 200)
        co_return configuredField(status.text());
    // Only a 404 leads on to the upload. A 401 or a 500 does not show that the route is absent, so
    // the result stays unknown.
    if (status.status != 404)
        co_return std::nullopt;
    // An older server: an upload without a file is refused with 400 only where transcription is set up.
    QList<MultipartFile> noFiles;
    FormFields noFields;
    ApiStreamedResponse probe = co_await client.postMultipart(client.url(QStringLiteral("/api/voice/transcribe")),
                                                              std::move(noFiles), std::move(noFields), ApiClient::kDefaultTimeout);
    // As in transcribeCall, the status has to be kept before the response is moved away.
    const int probeStatus = probe.status();
    const QString body = co_await client.readBody(std::move(probe));
    co_return voiceConfiguredFromProbe(probeStatus, body);
}

} // namespace

VoicePlan VoicePlan::fromJson(const Json& json)
{
    field::requireObject(json, "VoicePlan");
    VoicePlan plan;
    // These fallbacks repeat the member defaults of VoicePlan, so an empty object reads like a
    // default-made plan; change both together.
    plan.actionType = field::optionalText(json, "actionType").value_or("unsupported_intent");
    plan.interpretedGoal = field::optionalText(json, "interpretedGoal").value_or("");
    plan.suggestedActionName = field::optionalText(json, "suggestedActionName");
    if (const Json* parameters = field::find(json, "suggestedParameters")) {
        // A value that is not an object is an error rather than a gap, so code using the
        // parameters can rely on an object.
        if (!parameters->is_object())
            field::failType("suggestedParameters", "an object");
        plan.suggestedParameters = *parameters;
    }
    plan.confidence = field::optionalReal(json, "confidence").value_or(0.0);
    plan.userFacingReply = field::optionalText(json, "userFacingReply").value_or("");
    return plan;
}

VoiceToolResult VoiceToolResult::fromJson(const Json& json)
{
    field::requireObject(json, "VoiceToolResult");
    VoiceToolResult result;
    result.toolName = field::optionalText(json, "toolName").value_or("unknown");
    // A result that does not state "ok" counts as not successful.
    result.ok = field::trueFlag(json, "ok");
    result.error = field::optionalText(json, "error");
    return result;
}

VoiceIntentReviewRequest VoiceIntentReviewRequest::fromJson(const Json& json)
{
    // The reads of "id" and "status" keep nothing but still check types: a number under "id" fails
    // the whole interpret answer.
    field::requireObject(json, "VoiceIntentReviewRequest");
    (void)field::optionalText(json, "id");
    (void)field::optionalText(json, "status");
    return {};
}

VoiceInterpretResponse VoiceInterpretResponse::fromJson(const Json& json)
{
    field::requireObject(json, "VoiceInterpretResponse");
    VoiceInterpretResponse response;
    response.configured = field::trueFlag(json, "configured");
    const Json* plan = objectOrNull(json, "plan");
    // A plan that is missing or not an object is read as an empty object, which gives
    // "unsupported_intent" with confidence 0 instead of a failure.
    response.plan = VoicePlan::fromJson(plan ? *plan : Json::object());
    // Lenient about the list, strict inside an entry: [3, {"ok":true}] gives one successful result
    // named "unknown", while [{"toolName":5}] fails the whole answer.
    if (const Json* results = field::find(json, "toolResults"); results && results->is_array()) {
        for (const Json& entry : *results) {
            if (entry.is_object())
                response.toolResults.push_back(VoiceToolResult::fromJson(entry));
        }
    }
    if (const Json* review = objectOrNull(json, "reviewRequest"))
        response.reviewRequest = VoiceIntentReviewRequest::fromJson(*review);
    return response;
}

VoiceTranscriptionResponse VoiceTranscriptionResponse::fromJson(const Json& json)
{
    field::requireObject(json, "VoiceTranscriptionResponse");
    VoiceTranscriptionResponse response;
    response.configured = field::trueFlag(json, "configured");
    // A missing transcript becomes empty text, so the caller cannot tell it from an empty one.
    response.transcript = field::optionalText(json, "transcript").value_or("");
    (void)field::optionalText(json, "model");
    return response;
}

std::optional<bool> voiceConfiguredFromProbe(int status, const QString& body)
{
    // The status alone decides here and the body is not read; with 200 the body decides, so true,
    // false and unknown are all possible.
    if (status == 400)
        return true;
    if (status == 200)
        return configuredField(body);
    return std::nullopt;
}

QCoro::Task<VoiceInterpretResponse> VoiceApi::interpret(Json appStateSummary, QString currentScreen,
                                                        std::optional<QString> roomId, QString transcript) const
{
    Json body = Json::object();
    field::put(body, "transcript", transcript.toStdString());
    // Outside a room the server is told so explicitly.
    field::put(body, "roomId", roomId ? Json(roomId->toStdString()) : Json(nullptr));
    field::put(body, "currentScreen", currentScreen.toStdString());
    field::put(body, "appStateSummary", appStateSummary);
    // The body is complete before the coroutine starts and is moved into it, so the task keeps no
    // reference to this method's parameters.
    return interpretCall(client(), std::move(body));
}

QCoro::Task<VoiceTranscriptionResponse> VoiceApi::transcribeAudio(QString recordingPath) const
{
    return transcribeCall(client(), std::move(recordingPath));
}

QCoro::Task<std::optional<bool>> VoiceApi::probeConfigured() const
{
    return probeCall(client());
}

} // namespace fc
