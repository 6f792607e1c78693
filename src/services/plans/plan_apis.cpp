/*
 * Turns each plan call into one HTTP request, and its answer into a typed result or a typed
 * failure. The public methods pick the verb, path, body and label, then hand them with a copy of
 * the client to templateCall, deleteCall or one of the play coroutines. Those build the URL, send,
 * check the status and only then decode. The play coroutines look at a 409 before the general
 * status check, which would otherwise raise the plain failure and lose the reason. Arguments go
 * into the coroutines by value, so a task does not depend on the service that started it.
 */
#include "services/plans/plan_apis.h"

#include "l10n/app_localizations.h"

#include <functional>
#include <stdexcept>

namespace fc {

namespace {

using protocol::HeatTemplate;
using protocol::Json;
using protocol::Ptr;
using protocol::RoundTemplate;
using protocol::SocialTemplate;
namespace field = protocol::field;

using PathMaker = std::function<QString()>;

// For the ids in a path only; the fixed parts stay outside it because their slashes must survive.
QString seg(const QString& id)
{
    return encodePathSegment(id);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The answer as a JSON object, or none when it is no JSON object.
std::optional<Json> objectBody(const ApiResponse& response)
{
    // A body that does not parse gives none instead of an error. The callers read refused answers
    // with this, and a plain text or HTML body must not replace the status failure with a decoding
    // one.
    try {
        Json value = field::parse(response.body.toStdString());
        if (value.is_object())
            return value;
    } catch (const protocol::DecodeError&) {
    }
    return std::nullopt;
}

// Passes 2xx; otherwise "<label> failed (<status>): <detail>", the detail being the answer's
// "message" when it is a text and the whole body otherwise.
void check(const ApiResponse& response, const QString& label)
{
    if (response.status >= 200 && response.status <= 299)
        return;
    // Starts from the whole body and narrows it only for a text message: a 404 with
    // {"message":"gone"} yields "gone", while {"message":5} or plain text is shown as received.
    QString detail = response.text();
    if (const auto body = objectBody(response)) {
        const Json* message = field::find(*body, "message");
        if (message && message->is_string())
            detail = QString::fromStdString(message->get<std::string>());
    }
    throw PlanApiException(label, response.status, detail);
}

// The strict counterpart of objectBody, for answers that already passed check: a body that is no
// JSON object raises the decoding failure to the caller instead of giving none.
Json parseObject(const ApiResponse& response, std::string_view what)
{
    Json value = field::parse(response.body.toStdString());
    field::requireObject(value, what);
    return value;
}

template <class T>
Ptr<T> readTemplate(const ApiResponse& response)
{
    // The decoded template is held as const, so whoever shares the pointer cannot edit it in
    // place; an edit yields a new object from the next answer.
    return std::make_shared<const T>(T::fromJson(parseObject(response, "template")));
}

// One request; the client's call copies what it needs, so this need not be a coroutine itself.
QCoro::Task<ApiResponse> send(const ApiClient& client, const QByteArray& verb, const QUrl& url, std::optional<Json> body)
{
    if (verb == "POST")
        return client.post(url, std::move(body));
    // A PATCH without a body is sent with {}, whereas a POST passes the missing body on as it is.
    // DELETE and GET ignore the body.
    if (verb == "PATCH")
        return client.patch(url, body.value_or(Json::object()));
    if (verb == "DELETE")
        return client.del(url);
    // Whatever verb was not matched above goes out as a GET, so a new verb needs its own branch.
    // The comparisons are case sensitive.
    return client.get(url);
}

// The path is made inside the task, so an id that cannot be a path segment fails the task; the task
// holds a copy of the client, never the service. (No lambda is made inside a co_await: see the
// co_await rule in the code map.)
template <class T>
QCoro::Task<Ptr<T>> templateCall(ApiClient client, QByteArray verb, PathMaker path, std::optional<Json> body, QString label)
{
    const QUrl url = client.url(path());
    // send takes the client, verb and URL by reference. All three live in this coroutine's frame,
    // so they stay valid until the answer arrives.
    const ApiResponse response = co_await send(client, verb, url, std::move(body));
    check(response, label);
    co_return readTemplate<T>(response);
}

QCoro::Task<> deleteCall(ApiClient client, PathMaker path, QString label)
{
    const QUrl url = client.url(path());
    const ApiResponse response = co_await send(client, "DELETE", url, std::nullopt);
    // The body of a successful answer is never read, so an empty one is fine. This is what sets
    // deleteCall apart from templateCall, which needs a template back.
    check(response, label);
}

Json nameBody(const QString& name)
{
    Json body = Json::object();
    field::put(body, "name", utf8(name));
    return body;
}

// Only an absent afterItemId leaves the key out; a present but empty text is still sent.
Json playBody(const QString& roomId, const std::optional<QString>& afterItemId)
{
    Json body = Json::object();
    field::put(body, "roomId", utf8(roomId));
    if (afterItemId)
        field::put(body, "afterItemId", utf8(*afterItemId));
    return body;
}

Json slotBody(const QString& label, const Ptr<protocol::RoundSlotSource>& source, std::optional<double> targetBpm,
              bool withBreak)
{
    Json body = Json::object();
    field::put(body, "label", utf8(label));
    // Rounds pass true and get an explicit zero. Socials pass false, and their body then has no
    // such key at all.
    if (withBreak)
        field::put(body, "breakAfterMs", std::int64_t{0});
    if (source)
        field::put(body, "source", source->toJson());
    // An empty tempo writes no key, just as a null source does above, so the smallest body holds
    // only the label and, for rounds, the break.
    field::put(body, "targetBpm", targetBpm);
    return body;
}

template <class W>
std::vector<W> warningsOf(const Json& body)
{
    std::vector<W> warnings;
    const Json* list = field::find(body, "warnings");
    // A missing list counts as no warnings, but a value that is no array, or one bad entry in it,
    // fails the whole read. Callers that want to survive this catch DecodeError themselves.
    if (!list)
        return warnings;
    if (!list->is_array())
        field::failType("warnings", "an array");
    for (const Json& entry : *list)
        warnings.push_back(W::fromJson(entry));
    return warnings;
}

// A missing or non-text code gives none, which compares unequal to every code text, so callers can
// compare without checking first.
std::optional<std::string> codeOf(const Json& body)
{
    const Json* code = field::find(body, "code");
    if (code && code->is_string())
        return code->get<std::string>();
    return std::nullopt;
}

QString playLabel(const char* kind, const QString& id)
{
    // Both values are filled in by one arg call, so an id that itself contains "%1" is not
    // expanded again. The id stays unencoded, since this text only labels a failure.
    return QStringLiteral("POST /api/%1/%2/play").arg(QLatin1String(kind), id);
}

QCoro::Task<RoundMaterializeResult> playRound(ApiClient client, QString roundId, QString roomId,
                                              std::optional<QString> afterItemId)
{
    // The path can be built directly here, without a PathMaker, because this is already inside the
    // coroutine: an id that cannot be encoded fails the task and not the call.
    const QUrl url = client.url(QStringLiteral("/api/rounds/") + seg(roundId) + QStringLiteral("/play"));
    const ApiResponse response = co_await send(client, "POST", url, playBody(roomId, afterItemId));
    // Has to come before check, which throws for every status outside 200 to 299 and knows nothing
    // of codes or warnings.
    if (response.status == 409) {
        // A refusal that cannot be read as one falls through to the plain failure.
        std::optional<RoundNotConfiguredException> refusal;
        if (const auto body = objectBody(response)) {
            const auto code = codeOf(*body);
            if (code == "round_not_configured" || code == "nothing_to_play") {
                try {
                    // With {"code":"nothing_to_play"} and no list, the refusal is still raised,
                    // with zero warnings. If "warnings" is a text, decoding throws, refusal stays
                    // empty, and check below raises PlanApiException with status 409.
                    refusal.emplace(warningsOf<RoundSlotWarning>(*body));
                } catch (const protocol::DecodeError&) {
                }
            }
        }
        if (refusal)
            throw *refusal;
    }
    check(response, playLabel("rounds", roundId));
    const Json body = parseObject(response, "round start");
    RoundMaterializeResult result;
    // "appended" and "warnings" are decoded next and then dropped, purely to verify the answer's
    // shape. A DecodeError from here on comes after the server has answered with success, so it
    // does not mean that the start was refused.
    result.roundInstanceId = field::requiredText(body, "roundInstanceId");
    (void)field::requiredReal(body, "appended");
    (void)warningsOf<RoundSlotWarning>(body);
    result.placement = field::optionalText(body, "placement");
    co_return result;
}

QCoro::Task<HeatMaterializeResult> playHeat(ApiClient client, QString heatId, QString roomId,
                                            std::optional<QString> afterItemId)
{
    const QUrl url = client.url(QStringLiteral("/api/heats/") + seg(heatId) + QStringLiteral("/play"));
    const ApiResponse response = co_await send(client, "POST", url, playBody(roomId, afterItemId));
    if (response.status == 409) {
        std::optional<HeatEmptyException> refusal;
        // Only this one code is typed for heats; a 409 with "round_not_configured" ends in the
        // plain failure. The body test must stand first, because codeOf dereferences it.
        if (const auto body = objectBody(response); body && codeOf(*body) == "nothing_to_play") {
            try {
                refusal.emplace(warningsOf<HeatSlotWarning>(*body));
            } catch (const protocol::DecodeError&) {
            }
        }
        if (refusal)
            throw *refusal;
    }
    check(response, playLabel("heats", heatId));
    const Json body = parseObject(response, "heat start");
    HeatMaterializeResult result;
    const auto heatInstanceId = field::optionalText(body, "heatInstanceId");
    // The instance id may come under either name, and "heatInstanceId" wins when both are present.
    // Using the required read for the second makes an answer with neither fail as a decoding
    // error.
    result.heatInstanceId = heatInstanceId ? *heatInstanceId : field::requiredText(body, "roundInstanceId");
    (void)field::requiredReal(body, "appended");
    // Unlike a round start, the warnings of a successful heat start are handed to the caller.
    result.warnings = warningsOf<HeatSlotWarning>(body);
    result.placement = field::optionalText(body, "placement");
    co_return result;
}

QCoro::Task<SocialStartResult> playSocial(ApiClient client, QString socialId, QString roomId)
{
    const QUrl url = client.url(QStringLiteral("/api/socials/") + seg(socialId) + QStringLiteral("/play"));
    // A social has no position to start after, so the body holds the room alone.
    const ApiResponse response = co_await send(client, "POST", url, playBody(roomId, std::nullopt));
    if (response.status == 409) {
        if (const auto body = objectBody(response)) {
            const auto code = codeOf(*body);
            // The list is decoded outside any try, so a malformed one raises DecodeError here,
            // where rounds and heats fall back to PlanApiException.
            if (code == "social_not_configured")
                throw SocialNotConfiguredException(warningsOf<SocialSlotWarning>(*body));
            if (code == "social_already_active") {
                const Json* message = field::find(*body, "message");
                // The server's own text is preferred, and the localized one stands in when
                // "message" is missing or no text.
                throw SocialAlreadyActiveException(message && message->is_string()
                                                       ? QString::fromStdString(message->get<std::string>())
                                                       : l10n::AppLocalizations::planSocialAlreadyActive());
            }
        }
    }
    // Also reached by a 409 whose body is no object or whose code is neither of the two above; it
    // then becomes a PlanApiException.
    check(response, playLabel("socials", socialId));
    const Json body = parseObject(response, "social start");
    SocialStartResult result;
    result.socialInstanceId = field::requiredText(body, "socialInstanceId");
    (void)field::requiredReal(body, "appended");
    co_return result;
}

// Delivers an error through a task. The method that uses this is no coroutine, so a throw there
// would hit the caller at the call itself instead of at the co_await.
QCoro::Task<Ptr<HeatTemplate>> refused(std::invalid_argument error)
{
    throw error;
    // Never reached, yet needed: the co_return makes this function a coroutine. Without it the
    // throw above would leave the function directly.
    co_return Ptr<HeatTemplate>{};
}

} // namespace

// ---- RoundsApi ------------------------------------------------------------------------------------

QCoro::Task<Ptr<RoundTemplate>> RoundsApi::createRound(QString name) const
{
    // Not a coroutine itself: the arguments are copied or moved into the frame of templateCall
    // before this returns. The other methods that forward to a helper work the same way.
    return templateCall<RoundTemplate>(client(), "POST", [] { return QStringLiteral("/api/rounds"); }, nameBody(name),
                                       QStringLiteral("POST /api/rounds"));
}

QCoro::Task<Ptr<RoundTemplate>> RoundsApi::updateRound(QString roundId, RoundChanges changes) const
{
    // The lambda owns a copy of the id because the task keeps it beyond this call. An empty change
    // set is not stopped here and goes out as {}, unlike in updateRefSettings.
    return templateCall<RoundTemplate>(client(), "PATCH", [roundId] { return QStringLiteral("/api/rounds/") + seg(roundId); },
                                       changes.toJson(), QStringLiteral("PATCH /api/rounds/") + roundId);
}

QCoro::Task<> RoundsApi::deleteRound(QString roundId) const
{
    // The path carries the encoded id and the label the plain one: for the id "a b" the URL has
    // "a%20b", while a failure reads "a b".
    return deleteCall(client(), [roundId] { return QStringLiteral("/api/rounds/") + seg(roundId); },
                      QStringLiteral("DELETE /api/rounds/") + roundId);
}

QCoro::Task<Ptr<RoundTemplate>> RoundsApi::addSlot(QString roundId, QString label,
                                                    Ptr<protocol::RoundSlotSource> source,
                                                    std::optional<double> targetBpm) const
{
    return templateCall<RoundTemplate>(
        client(), "POST", [roundId] { return QStringLiteral("/api/rounds/") + seg(roundId) + QStringLiteral("/slots"); },
        slotBody(label, source, targetBpm, true), QStringLiteral("POST /api/rounds/%1/slots").arg(roundId));
}

QCoro::Task<Ptr<RoundTemplate>> RoundsApi::updateSlot(QString roundId, QString slotId, RoundSlotChanges changes) const
{
    // Each id is encoded on its own, giving for example /api/rounds/r1/slots/s2. Encoding the
    // joined path would escape the slashes too.
    return templateCall<RoundTemplate>(
        client(), "PATCH",
        [roundId, slotId] { return QStringLiteral("/api/rounds/") + seg(roundId) + QStringLiteral("/slots/") + seg(slotId); },
        changes.toJson(), QStringLiteral("PATCH slot"));
}

QCoro::Task<Ptr<RoundTemplate>> RoundsApi::removeSlot(QString roundId, QString slotId) const
{
    // A DELETE that goes through templateCall, because removing a slot answers with the updated
    // round. deleteCall would throw that answer away.
    return templateCall<RoundTemplate>(
        client(), "DELETE",
        [roundId, slotId] { return QStringLiteral("/api/rounds/") + seg(roundId) + QStringLiteral("/slots/") + seg(slotId); },
        std::nullopt, QStringLiteral("DELETE slot"));
}

QCoro::Task<RoundMaterializeResult> RoundsApi::playInRoom(QString roundId, QString roomId,
                                                          std::optional<QString> afterItemId) const
{
    return playRound(client(), std::move(roundId), std::move(roomId), std::move(afterItemId));
}

// ---- HeatsApi -------------------------------------------------------------------------------------

QCoro::Task<Ptr<HeatTemplate>> HeatsApi::createHeat(QString name) const
{
    return templateCall<HeatTemplate>(client(), "POST", [] { return QStringLiteral("/api/heats"); }, nameBody(name),
                                      QStringLiteral("POST /api/heats"));
}

QCoro::Task<Ptr<HeatTemplate>> HeatsApi::renameHeat(QString heatId, QString name) const
{
    return templateCall<HeatTemplate>(client(), "PATCH", [heatId] { return QStringLiteral("/api/heats/") + seg(heatId); },
                                      nameBody(name), QStringLiteral("PATCH /api/heats/") + heatId);
}

QCoro::Task<> HeatsApi::deleteHeat(QString heatId) const
{
    return deleteCall(client(), [heatId] { return QStringLiteral("/api/heats/") + seg(heatId); },
                      QStringLiteral("DELETE /api/heats/") + heatId);
}

QCoro::Task<Ptr<HeatTemplate>> HeatsApi::addRound(QString heatId, QString roundTemplateId) const
{
    Json body = Json::object();
    // This id travels in the body as JSON text, so it is not percent-encoded as the heat's id in
    // the path is.
    field::put(body, "roundTemplateId", utf8(roundTemplateId));
    return templateCall<HeatTemplate>(
        client(), "POST", [heatId] { return QStringLiteral("/api/heats/") + seg(heatId) + QStringLiteral("/rounds"); },
        std::move(body), QStringLiteral("POST /api/heats/%1/rounds").arg(heatId));
}

namespace {

// Returns a recipe for the path rather than the path, so that the encoding runs inside the task.
// The captures are copies, since the parameters are references that may end before it runs.
PathMaker refPath(const QString& heatId, const QString& refId)
{
    return [heatId, refId] { return QStringLiteral("/api/heats/") + seg(heatId) + QStringLiteral("/rounds/") + seg(refId); };
}

} // namespace

QCoro::Task<Ptr<HeatTemplate>> HeatsApi::reorderRound(QString heatId, QString refId, double position) const
{
    Json body = Json::object();
    // Sent as a real number without rounding, so 1.5 arrives as 1.5.
    field::put(body, "position", position);
    return templateCall<HeatTemplate>(client(), "PATCH", refPath(heatId, refId), std::move(body),
                                      QStringLiteral("PATCH heat round ref"));
}

QCoro::Task<Ptr<HeatTemplate>> HeatsApi::updateRefSettings(QString heatId, QString refId,
                                                           HeatRoundRefChanges changes) const
{
    Json body = changes.toJson();
    // A cleared field counts as content: with only clearFadeDuration set, the body is
    // {"fadeDurationMs":null} and is sent. It is empty only when no field was set and no clear
    // flag raised.
    if (body.empty())
        return refused(std::invalid_argument("updateRefSettings called with nothing to patch \u2014 pass at least one field."));
    return templateCall<HeatTemplate>(client(), "PATCH", refPath(heatId, refId), std::move(body),
                                      QStringLiteral("PATCH heat ref settings"));
}

QCoro::Task<Ptr<HeatTemplate>> HeatsApi::removeRound(QString heatId, QString refId) const
{
    // Answers with the heat that remains, hence templateCall and not deleteCall.
    return templateCall<HeatTemplate>(client(), "DELETE", refPath(heatId, refId), std::nullopt,
                                      QStringLiteral("DELETE heat round ref"));
}

QCoro::Task<HeatMaterializeResult> HeatsApi::playInRoom(QString heatId, QString roomId,
                                                        std::optional<QString> afterItemId) const
{
    return playHeat(client(), std::move(heatId), std::move(roomId), std::move(afterItemId));
}

// ---- SocialsApi -----------------------------------------------------------------------------------

QCoro::Task<Ptr<SocialTemplate>> SocialsApi::createSocial(QString name) const
{
    return templateCall<SocialTemplate>(client(), "POST", [] { return QStringLiteral("/api/socials"); }, nameBody(name),
                                        QStringLiteral("POST /api/socials"));
}

QCoro::Task<Ptr<SocialTemplate>> SocialsApi::updateSocial(QString socialId, SocialChanges changes) const
{
    return templateCall<SocialTemplate>(client(), "PATCH",
                                        [socialId] { return QStringLiteral("/api/socials/") + seg(socialId); },
                                        changes.toJson(), QStringLiteral("PATCH /api/socials/") + socialId);
}

QCoro::Task<> SocialsApi::deleteSocial(QString socialId) const
{
    return deleteCall(client(), [socialId] { return QStringLiteral("/api/socials/") + seg(socialId); },
                      QStringLiteral("DELETE /api/socials/") + socialId);
}

QCoro::Task<Ptr<SocialTemplate>> SocialsApi::addSlot(QString socialId, QString label,
                                                      Ptr<protocol::RoundSlotSource> source,
                                                      std::optional<double> targetBpm) const
{
    // The final false leaves "breakAfterMs" out, the one difference from the body of a round's new
    // slot.
    return templateCall<SocialTemplate>(
        client(), "POST",
        [socialId] { return QStringLiteral("/api/socials/") + seg(socialId) + QStringLiteral("/slots"); },
        slotBody(label, source, targetBpm, false), QStringLiteral("POST /api/socials/%1/slots").arg(socialId));
}

QCoro::Task<Ptr<SocialTemplate>> SocialsApi::updateSlot(QString socialId, QString slotId, SocialSlotChanges changes) const
{
    return templateCall<SocialTemplate>(
        client(), "PATCH",
        [socialId, slotId] {
            return QStringLiteral("/api/socials/") + seg(socialId) + QStringLiteral("/slots/") + seg(slotId);
        },
        changes.toJson(), QStringLiteral("PATCH social slot"));
}

QCoro::Task<Ptr<SocialTemplate>> SocialsApi::removeSlot(QString socialId, QString slotId) const
{
    // As with rounds, removing a slot returns the updated social, so the answer is decoded and an
    // empty one would fail.
    return templateCall<SocialTemplate>(
        client(), "DELETE",
        [socialId, slotId] {
            return QStringLiteral("/api/socials/") + seg(socialId) + QStringLiteral("/slots/") + seg(slotId);
        },
        std::nullopt, QStringLiteral("DELETE social slot"));
}

QCoro::Task<SocialStartResult> SocialsApi::playInRoom(QString socialId, QString roomId) const
{
    return playSocial(client(), std::move(socialId), std::move(roomId));
}

} // namespace fc
