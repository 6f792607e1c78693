#pragma once
// UserProfile and Session: the signed-in user as the sign-in service stores it, and the sign-in the
// session controller connects with.

#include "protocol/json_fields.h"
#include "util/server_address.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace fc {

class UserProfile {
public:
    struct Fields {
        std::string id{};
        std::string email{};
        std::string displayName{};
        // "dev" for a development session, otherwise what the server sends.
        std::string oauthProvider{};
        std::optional<std::string> pictureUrl{};
        std::optional<std::int64_t> colorSeed{};
        bool isAdmin = false;
    };

    explicit UserProfile(Fields fields) : m_fields(std::move(fields)) {}
    // Fails (protocol::DecodeError) when one of the four required texts is missing, null or not a
    // text, when pictureUrl is not a text or colorSeed not an integer. isAdmin is true only for the
    // JSON value true; anything else reads as false.
    static UserProfile fromJson(const protocol::Json& json);
    // id, email, displayName, oauthProvider, then pictureUrl when present, isAdmin only when true,
    // colorSeed when present.
    protocol::Json toJson() const;

    const Fields& fields() const { return m_fields; }
    const std::string& id() const { return m_fields.id; }
    const std::string& email() const { return m_fields.email; }
    const std::string& displayName() const { return m_fields.displayName; }
    const std::string& oauthProvider() const { return m_fields.oauthProvider; }
    const std::optional<std::string>& pictureUrl() const { return m_fields.pictureUrl; }
    const std::optional<std::int64_t>& colorSeed() const { return m_fields.colorSeed; }
    bool isAdmin() const { return m_fields.isAdmin; }

    friend bool operator==(const UserProfile& a, const UserProfile& b);

private:
    Fields m_fields;
};

// A signed-in user and the bearer token; a development session has no token and authenticates by
// user id and display name, which only servers with development sign-in accept.
//
// A token belongs to the server that issued it: serverBase is that server's HTTP base address
// (none for a development session, and for a token stored before servers were recorded). A token
// session is used only with that server (belongsTo), so its token is never sent anywhere else.
class Session {
public:
    Session(UserProfile user, std::optional<QString> sessionToken, std::optional<QString> serverBase = std::nullopt)
        : m_user(std::move(user))
        , m_sessionToken(std::move(sessionToken))
        , m_serverBase(std::move(serverBase))
    {
    }

    // The development session of a display name: the trimmed name in lower case as id (inner
    // blanks stay), "<id>@dev.invalid" as e-mail, the trimmed name, provider "dev", no token.
    static Session dev(const QString& displayName);

    const UserProfile& user() const { return m_user; }
    const std::optional<QString>& sessionToken() const { return m_sessionToken; }
    const std::optional<QString>& serverBase() const { return m_serverBase; }

    // True when this session may be used with the server at `address` (a WebSocket or HTTP
    // address): always for a session without a token, otherwise only for the issuing server.
    bool belongsTo(const QString& address) const;

    friend bool operator==(const Session& a, const Session& b) = default;

private:
    UserProfile m_user;
    std::optional<QString> m_sessionToken;
    std::optional<QString> m_serverBase;
};

// The e-mail domain of development users: a reserved name that no mail server serves.
inline constexpr auto kDevEmailDomain = "dev.invalid";

} // namespace fc
