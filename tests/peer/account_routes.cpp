#include "account_routes.h"

#include <algorithm>
#include <set>

namespace fc::test {

namespace {

using protocol::Json;
namespace field = protocol::field;

PeerHttpAnswer jsonAnswer(int status, const Json& body)
{
    return PeerHttpAnswer::json(status, QByteArray::fromStdString(field::dump(body)));
}

PeerHttpAnswer message(int status, const std::string& text)
{
    return jsonAnswer(status, Json{{"message", text}});
}

std::optional<Json> bodyOf(const PeerHttpRequest& request)
{
    try {
        Json value = field::parse(request.body.toStdString());
        if (value.is_object())
            return value;
    } catch (const protocol::DecodeError&) {
    }
    return std::nullopt;
}

std::optional<std::string> textIn(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<bool> flagIn(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_boolean())
        return std::nullopt;
    return it->get<bool>();
}

} // namespace

PeerAccountRoutes::PeerAccountRoutes(PeerHttpServer& http, QObject* parent)
    : QObject(parent)
    , m_routes(http, this)
{
    installSharing();
    installAccount();
    installVoice();
}

Json PeerAccountRoutes::grantsJson(const Grants& grants)
{
    Json list = Json::array();
    for (const auto& [folderId, write] : grants.folders)
        list.push_back(Json{{"folderId", folderId}, {"write", write}});
    return list;
}

Json PeerAccountRoutes::profileSettings(const std::string& userId) const
{
    const auto it = m_sharing.find(userId);
    const Sharing sharing = it == m_sharing.end() ? Sharing{} : it->second;
    return Json{{"default", Json{{"scope", sharing.scope}, {"writeDefault", sharing.writeDefault}}},
                {"folderGrants", grantsJson(sharing.grants)}};
}

Json PeerAccountRoutes::roomSettings(const std::string& userId, const std::string& roomId) const
{
    const auto it = m_sharing.find(userId);
    const Sharing sharing = it == m_sharing.end() ? Sharing{} : it->second;
    const auto override = sharing.roomOverrides.find(roomId);
    const auto [mode, write] = override == sharing.roomOverrides.end() ? std::pair<std::string, bool>{"use_profile", false}
                                                                        : override->second;
    const auto grants = sharing.roomGrants.find(roomId);
    return Json{{"override", Json{{"mode", mode}, {"write", write}}},
                {"folderGrants", grantsJson(grants == sharing.roomGrants.end() ? Grants{} : grants->second)}};
}

void PeerAccountRoutes::installSharing()
{
    // Runs `handle` for a known caller with the request's JSON body (empty object when none).
    using Handle = std::function<PeerHttpAnswer(Sharing&, const std::string&, const Json&, const QStringList&)>;
    const auto route = [this](const QByteArray& method, const QString& pattern, Handle handle) {
        m_routes.add(method, pattern, [this, handle](const PeerHttpRequest& request, const QStringList& ids) {
            const auto caller = peerCaller(request, m_resolver);
            if (!caller)
                return message(401, "Sign in first.");
            return handle(m_sharing[*caller], *caller, bodyOf(request).value_or(Json::object()), ids);
        });
    };
    const auto putGrant = [](Grants& grants, const std::string& folderId, const Json& body) {
        const auto write = flagIn(body, "write");
        if (!write)
            return message(400, "\"write\" must be a boolean.");
        auto it = std::find_if(grants.folders.begin(), grants.folders.end(), [&](const auto& g) { return g.first == folderId; });
        if (it == grants.folders.end())
            grants.folders.emplace_back(folderId, *write);
        else
            it->second = *write;
        return jsonAnswer(200, Json{{"folderId", folderId}, {"write", *write}});
    };
    const auto deleteGrant = [](Grants& grants, const std::string& folderId) {
        const auto before = grants.folders.size();
        std::erase_if(grants.folders, [&](const auto& g) { return g.first == folderId; });
        return before == grants.folders.size() ? message(404, "Not found") : PeerHttpAnswer::json(204, {});
    };

    route("GET", QStringLiteral("/api/library/share-settings"),
          [this](Sharing&, const std::string& user, const Json&, const QStringList&) { return jsonAnswer(200, profileSettings(user)); });
    route("PATCH", QStringLiteral("/api/library/share-settings/default"),
          [](Sharing& sharing, const std::string&, const Json& body, const QStringList&) {
              static const std::set<std::string> scopes{"none", "all", "specific"};
              const auto scope = textIn(body, "scope");
              const auto writeDefault = flagIn(body, "writeDefault");
              if (!scope || !scopes.contains(*scope) || !writeDefault)
                  return message(400, "Expected a scope and writeDefault.");
              sharing.scope = *scope;
              sharing.writeDefault = *writeDefault;
              return jsonAnswer(200, Json{{"scope", sharing.scope}, {"writeDefault", sharing.writeDefault}});
          });
    route("PUT", QStringLiteral("/api/library/share-settings/folders/{}"),
          [putGrant](Sharing& sharing, const std::string&, const Json& body, const QStringList& ids) {
              return putGrant(sharing.grants, ids[0].toStdString(), body);
          });
    route("DELETE", QStringLiteral("/api/library/share-settings/folders/{}"),
          [deleteGrant](Sharing& sharing, const std::string&, const Json&, const QStringList& ids) {
              return deleteGrant(sharing.grants, ids[0].toStdString());
          });
    route("GET", QStringLiteral("/api/rooms/{}/library-share-settings"),
          [this](Sharing&, const std::string& user, const Json&, const QStringList& ids) {
              return jsonAnswer(200, roomSettings(user, ids[0].toStdString()));
          });
    route("PATCH", QStringLiteral("/api/rooms/{}/library-share-settings/override"),
          [](Sharing& sharing, const std::string&, const Json& body, const QStringList& ids) {
              static const std::set<std::string> modes{"use_profile", "none", "all", "specific"};
              const auto mode = textIn(body, "mode");
              const auto write = flagIn(body, "write");
              if (!mode || !modes.contains(*mode) || !write)
                  return message(400, "Expected a mode and write.");
              sharing.roomOverrides[ids[0].toStdString()] = {*mode, *write};
              return jsonAnswer(200, Json{{"mode", *mode}, {"write", *write}});
          });
    route("PUT", QStringLiteral("/api/rooms/{}/library-share-settings/folders/{}"),
          [putGrant](Sharing& sharing, const std::string&, const Json& body, const QStringList& ids) {
              return putGrant(sharing.roomGrants[ids[0].toStdString()], ids[1].toStdString(), body);
          });
    route("DELETE", QStringLiteral("/api/rooms/{}/library-share-settings/folders/{}"),
          [deleteGrant](Sharing& sharing, const std::string&, const Json&, const QStringList& ids) {
              return deleteGrant(sharing.roomGrants[ids[0].toStdString()], ids[1].toStdString());
          });
}

void PeerAccountRoutes::installAccount()
{
    m_routes.add("DELETE", QStringLiteral("/api/account"), [this](const PeerHttpRequest& request, const QStringList&) {
        const auto caller = peerCaller(request, m_resolver);
        if (!caller)
            return message(401, "Sign in first.");
        m_deleted.push_back(*caller);
        m_sharing.erase(*caller);
        return PeerHttpAnswer::json(204, {});
    });
    m_routes.add("POST", QStringLiteral("/api/auth/sign-out-all"), [this](const PeerHttpRequest& request, const QStringList&) {
        if (!peerCaller(request, m_resolver))
            return message(401, "Sign in first.");
        ++m_signOuts;
        return PeerHttpAnswer::json(204, {});
    });
    m_routes.add("GET", QStringLiteral("/api/account/export"), [this](const PeerHttpRequest& request, const QStringList&) {
        const auto caller = peerCaller(request, m_resolver);
        if (!caller)
            return message(401, "Sign in first.");
        return jsonAnswer(200, Json{{"userId", *caller}, {"librarySharing", profileSettings(*caller)}});
    });
}

void PeerAccountRoutes::installVoice()
{
    m_routes.add("GET", QStringLiteral("/api/voice/status"), [this](const PeerHttpRequest& request, const QStringList&) {
        if (!peerCaller(request, m_resolver))
            return message(401, "Sign in first.");
        return jsonAnswer(200, Json{{"configured", m_voiceConfigured}});
    });
    m_routes.add("POST", QStringLiteral("/api/voice/interpret"), [this](const PeerHttpRequest& request, const QStringList&) {
        if (!peerCaller(request, m_resolver))
            return message(401, "Sign in first.");
        if (!m_voiceConfigured)
            return jsonAnswer(200, Json{{"configured", false}});
        const auto body = bodyOf(request);
        const auto transcript = body ? textIn(*body, "transcript") : std::nullopt;
        if (!transcript)
            return message(400, "A transcript is required.");
        Json plan{{"actionType", "unsupported_intent"},
                  {"interpretedGoal", *transcript},
                  {"confidence", 0.5},
                  {"userFacingReply", "I heard: " + *transcript}};
        return jsonAnswer(200, Json{{"configured", true}, {"plan", plan}, {"toolResults", Json::array()}});
    });
    m_routes.add("POST", QStringLiteral("/api/voice/transcribe"), [this](const PeerHttpRequest& request, const QStringList&) {
        if (!peerCaller(request, m_resolver))
            return message(401, "Sign in first.");
        if (!m_voiceConfigured)
            return message(503, "Voice commands are not configured on this server.");
        const bool hasFile = std::any_of(request.parts.begin(), request.parts.end(),
                                         [](const PeerMultipartPart& part) { return part.name == QLatin1String("file"); });
        if (!hasFile)
            return message(400, "A recording is required.");
        return jsonAnswer(200, Json{{"configured", true}, {"transcript", m_transcript}, {"model", "peer"}});
    });
}

} // namespace fc::test
