/*
 * Swaps the server's built-in "hello" answer for one that looks at a session token first. An
 * object under "auth" makes the token decide between a welcome and an error; without one, the user
 * comes from "devAuth" or a fixed default. Fields are read through helpers that treat a wrong type
 * as absence, so a badly shaped field leads to one of those answers and not to an exception.
 */
#include "peer/socket/session_token_hello.h"

#include "peer/http/signin_routes.h"
#include "peer/socket/ws_server.h"

namespace fc::test {

namespace field = protocol::field;

namespace {

const Json* objectAt(const Json& parent, const char* key)
{
    const Json* value = field::find(parent, key);
    return value && value->is_object() ? value : nullptr;
}

// The text at `key`, or none when it is absent or not text (a hello is outside input).
std::optional<std::string> textAt(const Json& parent, const char* key)
{
    try {
        return field::optionalText(parent, key);
    } catch (const protocol::DecodeError&) {
        return std::nullopt;
    }
}

Json developmentUser(const Json& hello)
{
    Json user = Json::object();
    const Json* dev = objectAt(hello, "devAuth");
    const auto id = dev ? textAt(*dev, "fakeUserId") : std::nullopt;
    field::put(user, "id", id.value_or("dev-user"));
    // `dev` is set whenever `id` is. With no usable name the id doubles as the name: a fakeUserId
    // of "ann" alone gives "ann" for both.
    field::put(user, "displayName", id ? textAt(*dev, "displayName").value_or(*id) : std::string("Dev user"));
    return user;
}

} // namespace

void acceptSessionTokens(PeerWsServer& ws, const PeerSignInRoutes& signIn)
{
    ws.setHandler("hello", [&signIn](PeerWsConnection& connection, const Json& hello) {
        const Json* auth = objectAt(hello, "auth");
        if (!auth) {
            connection.sendWelcome(developmentUser(hello));
            return;
        }
        const auto token = textAt(*auth, "sessionToken");
        // A missing or non-text token ends in the same error as an unknown one.
        if (const auto user = token ? signIn.userForToken(QString::fromStdString(*token)) : std::nullopt) {
            connection.sendWelcome(*user);
            return;
        }
        Json error = Json::object();
        field::put(error, "type", "error");
        field::put(error, "id", textAt(hello, "id"));
        field::put(error, "code", "invalid_session");
        field::put(error, "message", "Your session is not known to this server.");
        connection.sendJson(error);
    });
}

} // namespace fc::test
