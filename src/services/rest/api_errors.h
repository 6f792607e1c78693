#pragma once
// The failures of REST calls and of the services built on them. Each is a plain error kind whose
// what() is its text form (for logs); the user only ever sees humanizeError()'s text for them.

#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace fc {

// An HTTP answer the caller did not accept, or a failure of one labelled operation.
// Text form: label, " failed: ", status, " — ", an excerpt of the body: its white space collapsed
// to single blanks, and when it is longer than kBodyExcerptLimit characters, its beginning, "…"
// and the body's full length (" (1234 characters)").
class ApiException : public std::runtime_error {
public:
    static constexpr qsizetype kBodyExcerptLimit = 200;

    ApiException(QString label, int statusCode, QString body);

    // The operation: as a rule the method word, a blank and the path ("POST /api/upload").
    const QString& label() const { return m_label; }
    // The HTTP status of the answer; 0 when no answer came.
    int statusCode() const { return m_statusCode; }
    // The answer's body, or a description of the failure.
    const QString& body() const { return m_body; }

private:
    QString m_label;
    int m_statusCode;
    QString m_body;
};

// No answer within the time limit: status 0, body "no response within <whole seconds>s".
class ApiTimeoutException : public ApiException {
public:
    ApiTimeoutException(QString label, std::chrono::milliseconds limit);

    std::chrono::milliseconds limit() const { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

// The HTTP client itself failed (no connection, TLS failure, connection reset): no HTTP answer.
// Text form: label, " failed: ", the network layer's description.
class NetworkException : public std::runtime_error {
public:
    NetworkException(QString label, int networkError, QString description);

    const QString& label() const { return m_label; }
    // The QNetworkReply::NetworkError code.
    int networkError() const { return m_networkError; }
    const QString& description() const { return m_description; }

private:
    QString m_label;
    int m_networkError;
    QString m_description;
};

// A call its service answered with a status it does not accept. Text form: label, " failed (",
// status, "): " and the text; as it begins with a method word, the user sees the generic failure line.
class RefusedCallException : public std::runtime_error {
public:
    RefusedCallException(QString label, int statusCode, QString text)
        : std::runtime_error((label + QStringLiteral(" failed (") + QString::number(statusCode) + QStringLiteral("): ") + text)
                                 .toStdString())
        , m_label(std::move(label))
        , m_statusCode(statusCode)
        , m_text(std::move(text))
    {
    }

    const QString& label() const { return m_label; }
    int statusCode() const { return m_statusCode; }

protected:
    // What the service made of the answer; each kind names it.
    const QString& text() const { return m_text; }

private:
    QString m_label;
    int m_statusCode;
    QString m_text;
};

// A request that was refused before sending because outside input would have changed what it asks
// for (an id that cannot be one path segment, a header value with line breaks).
class InvalidRequestException : public std::invalid_argument {
public:
    explicit InvalidRequestException(const QString& reason);
};

// Sign-in failed. Text form: "SignInException: " and the message.
class SignInException : public std::runtime_error {
public:
    explicit SignInException(QString message, std::optional<QString> code = std::nullopt);

    const QString& message() const { return m_message; }
    // The server's error code, when it sent one.
    const std::optional<QString>& code() const { return m_code; }

private:
    QString m_message;
    std::optional<QString> m_code;
};

// The server refused an import; the message is meant for the user.
class ImportRejectedException : public std::runtime_error {
public:
    explicit ImportRejectedException(QString message);

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A member's library that is not shared in this room.
class SharedLibraryNoAccessException : public std::runtime_error {
public:
    SharedLibraryNoAccessException();
};

// The server lacks the streaming service. Text form: platform, " not configured: ", message.
class PlatformNotConfiguredException : public std::runtime_error {
public:
    PlatformNotConfiguredException(QString platform, QString message);

    const QString& platform() const { return m_platform; }
    const QString& message() const { return m_message; }

private:
    QString m_platform;
    QString m_message;
};

// The user has not linked the streaming service. Text form: platform, " not linked: ", message.
class UnlinkedPlatformException : public std::runtime_error {
public:
    UnlinkedPlatformException(QString platform, QString message);

    const QString& platform() const { return m_platform; }
    const QString& message() const { return m_message; }

private:
    QString m_platform;
    QString m_message;
};

// A failed account operation. It carries no text for the user.
class AccountApiException : public std::runtime_error {
public:
    AccountApiException(QString label, int statusCode, QString message);

    const QString& label() const { return m_label; }
    int statusCode() const { return m_statusCode; }
    const QString& message() const { return m_message; }

private:
    QString m_label;
    int m_statusCode;
    QString m_message;
};

// A failed voice operation. It carries no text for the user.
class VoiceApiException : public std::runtime_error {
public:
    explicit VoiceApiException(QString message);

    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace fc
