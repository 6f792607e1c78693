#pragma once
// ConnectionState: the immutable value the session controller publishes. Screens read it to choose
// what to show (sign-in form, reconnect card, lobby, rejoining card, room) and to show the last
// notice; the REST credentials, the master flag and the theme colour are derived from it.
//
// Texts that travel on the wire as ids (device, connection, room, error code) are std::string like
// the protocol records; the notice texts and the bearer token (which comes from the secure store
// and goes to the REST client) are QString.
//
// copyWith() takes one Changes value, so a change reads as
//   state.copyWith({.status = Status::connecting, .bearerToken = token, .bearerSentinel = true})
// and follows the rules every state change relies on (see Changes).

#include "protocol/json_fwd.h"

#include <QString>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace fc::protocol {
class User;
} // namespace fc::protocol

namespace fc {

enum class Status {
    idle,           // no session, or signed out
    connecting,     // a socket is being opened or a reconnect wait is running
    authenticating, // socket open, hello sent, no welcome yet
    ready,          // welcome received
    disconnected,   // the controller stopped trying; a notice says why
};

// How screens style lastError.
enum class AppNoticeTone { error, info, warning };

const char* debugText(Status status);

// An argument that tells "not given" from "given as none". Given as none clears the field.
template <class T>
class Clearable {
public:
    Clearable() = default;
    Clearable(std::nullopt_t) : m_given(true) {}
    Clearable(std::optional<T> value) : m_given(true), m_value(std::move(value)) {}
    template <class U>
        requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
    Clearable(U&& value) : m_given(true), m_value(std::in_place, std::forward<U>(value))
    {
    }

    bool given() const { return m_given; }
    const std::optional<T>& value() const { return m_value; }

private:
    bool m_given = false;
    std::optional<T> m_value;
};

class ConnectionState {
public:
    struct Fields {
        Status status = Status::idle;
        protocol::Ptr<protocol::User> user{};
        std::optional<QString> lostRoomName{};
        std::optional<std::string> deviceId{};
        std::optional<std::string> connId{};
        std::optional<QString> bearerToken{};
        std::optional<QString> lastError{};
        AppNoticeTone lastNoticeTone = AppNoticeTone::error;
        std::optional<std::string> lastErrorCode{};
        int reconnectAttempt = 0;
        std::optional<int> serverProtocolVersion{};
        bool roomStale = false;
        std::optional<std::string> rejoiningRoomId{};
    };

    // The arguments of copyWith(), in declaration order for designated initialisers.
    struct Changes {
        // Not given (or none) keeps the old value; user, deviceId and connId can never be cleared here.
        std::optional<Status> status{};
        protocol::Ptr<protocol::User> user{};
        std::optional<std::string> deviceId{};
        std::optional<std::string> connId{};
        std::optional<int> reconnectAttempt{};
        std::optional<int> serverProtocolVersion{};
        std::optional<bool> roomStale{};
        // Not given keeps the old value; given as none clears it.
        Clearable<std::string> rejoiningRoomId{};
        Clearable<QString> lostRoomName{};
        // Kept unless bearerSentinel is passed; then bearerToken takes the given value, none included.
        std::optional<QString> bearerToken{};
        bool bearerSentinel = false;
        // With errorSentinel: lastError and lastErrorCode take exactly the given values (not given
        // clears them) and the tone takes the given tone or `error`. Without it each of the three
        // takes the given value or keeps the old one.
        std::optional<QString> lastError{};
        std::optional<std::string> lastErrorCode{};
        std::optional<AppNoticeTone> lastNoticeTone{};
        bool errorSentinel = false;
    };

    // The initial value, also the value after sign-out.
    ConnectionState() = default;
    explicit ConnectionState(Fields fields) : m_fields(std::move(fields)) {}

    ConnectionState copyWith(const Changes& changes) const;

    const Fields& fields() const { return m_fields; }
    Status status() const { return m_fields.status; }
    const protocol::Ptr<protocol::User>& user() const { return m_fields.user; }
    const std::optional<QString>& lostRoomName() const { return m_fields.lostRoomName; }
    const std::optional<std::string>& deviceId() const { return m_fields.deviceId; }
    const std::optional<std::string>& connId() const { return m_fields.connId; }
    const std::optional<QString>& bearerToken() const { return m_fields.bearerToken; }
    const std::optional<QString>& lastError() const { return m_fields.lastError; }
    AppNoticeTone lastNoticeTone() const { return m_fields.lastNoticeTone; }
    const std::optional<std::string>& lastErrorCode() const { return m_fields.lastErrorCode; }
    int reconnectAttempt() const { return m_fields.reconnectAttempt; }
    const std::optional<int>& serverProtocolVersion() const { return m_fields.serverProtocolVersion; }
    bool roomStale() const { return m_fields.roomStale; }
    const std::optional<std::string>& rejoiningRoomId() const { return m_fields.rejoiningRoomId; }

    // Every field equal; users compare by their contents.
    friend bool operator==(const ConnectionState& a, const ConnectionState& b);

private:
    Fields m_fields;
};

// Two users with the same contents (both absent counts as equal).
bool sameUser(const protocol::Ptr<protocol::User>& a, const protocol::Ptr<protocol::User>& b);

} // namespace fc
