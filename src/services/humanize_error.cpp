/*
 * Turns a failure into one sentence fit to show a person. The overloads feed each other: an
 * exception_ptr is rethrown and handed to the std::exception overload, which picks a sentence by
 * type and passes unlisted types to the text overload through what(). An ApiException goes through
 * humanizeApi, which may use the server's own message if serverMessage accepts it. When nothing
 * presentable is found, the generic text is the result.
 */
#include "services/humanize_error.h"

#include "protocol/json_fields.h"
#include "services/api_errors.h"

#include <QRegularExpression>

#include <optional>

namespace fc {

namespace {

// Counted in UTF-16 units after trimming: 200 still passes, 201 makes serverMessage give up.
constexpr qsizetype kMaxServerMessageLength = 200;

QString generic()
{
    return QString::fromLatin1(kGenericErrorText);
}

// Texts that read like a program's output rather than a sentence for people: request labels, error
// kinds, status fields, null checks, async frames and stack-trace lines.
bool looksTechnical(const QString& text)
{
    // Needs a capital verb as a whole word with whitespace after it: "GET /api" matches, "Get
    // ready" does not.
    static const QRegularExpression methodWord(QStringLiteral("\\b(?:POST|GET|PUT|PATCH|DELETE)\\s"));
    static const QRegularExpression nullCheck(QStringLiteral("null check"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression stackLine(QStringLiteral("#[0-9]+\\s"));
    return text.contains(methodWord) || text.contains(QLatin1String("failed:"))
        || text.contains(QLatin1String("statusCode")) || text.contains(QLatin1String("Exception"))
        || text.contains(nullCheck) || text.contains(QLatin1String("<asynchronous")) || text.contains(stackLine);
}

// The body's "message", when it is a short, plain sentence.
std::optional<QString> serverMessage(const QString& body)
{
    // An error body need not be JSON at all, so whatever the readers throw ends as "no message"
    // and the caller's fallback is shown instead of a parsing error.
    try {
        const protocol::Json value = protocol::field::parse(body.toStdString());
        protocol::field::requireObject(value, "error answer");
        const auto text = protocol::field::optionalText(value, "message");
        if (!text)
            return std::nullopt;
        const QString message = QString::fromStdString(*text).trimmed();
        if (message.isEmpty() || message.size() > kMaxServerMessageLength || looksTechnical(message))
            return std::nullopt;
        return message;
    } catch (...) {
        return std::nullopt;
    }
}

QString humanizeApi(const ApiException& error)
{
    // Prefers the server's message over the given text. The cases that don't call it (401, 413 and
    // 429) show their fixed sentence whatever the body says.
    const auto orMessage = [&](const char* fallback) {
        return serverMessage(error.body()).value_or(QString::fromUtf8(fallback));
    };
    const int status = error.statusCode();
    switch (status) {
    case 400: return orMessage("That request couldn't be processed.");
    case 401: return QStringLiteral("Your session expired \u2014 please sign in again.");
    case 403: return orMessage("You don't have access to that.");
    case 404: return orMessage("That couldn't be found.");
    case 409: return orMessage("That conflicts with the current state.");
    case 413: return QStringLiteral("That file is too large to upload.");
    case 422: return orMessage("That can't be played here.");
    case 429: return QStringLiteral("Too many requests \u2014 please wait a moment and try again.");
    case 503: return orMessage("Something went wrong on the server. Please try again.");
    default: break;
    }
    // 503 has already returned above. A 500 or 502 gets this fixed text even if its body has a
    // message, while a 418 goes on to the server's message or the generic text.
    if (status >= 500)
        return QStringLiteral("Something went wrong on the server. Please try again.");
    return orMessage(kGenericErrorText);
}

} // namespace

QString humanizeError(std::nullptr_t)
{
    return generic();
}

QString humanizeError(const std::exception_ptr& error)
{
    if (!error)
        return generic();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return humanizeError(caught);
    } catch (...) {
        return generic();
    }
}

QString humanizeError(const std::exception& error)
{
    try {
        // The first matching type wins, so a type derived from another one tested here must come
        // before its base.
        if (const auto* signIn = dynamic_cast<const SignInException*>(&error))
            return signIn->message();
        if (const auto* rejected = dynamic_cast<const ImportRejectedException*>(&error))
            return rejected->message();
        if (dynamic_cast<const SharedLibraryNoAccessException*>(&error))
            return QStringLiteral("The owner hasn't shared their library here.");
        if (const auto* unlinked = dynamic_cast<const UnlinkedPlatformException*>(&error))
            return unlinked->platform() + QStringLiteral(" isn't linked yet \u2014 link it and try again.");
        if (const auto* missing = dynamic_cast<const PlatformNotConfiguredException*>(&error))
            return missing->platform() + QStringLiteral(" isn't available on this server.");
        if (dynamic_cast<const ApiTimeoutException*>(&error))
            return QStringLiteral("The server didn't respond \u2014 check your connection and try again.");
        if (const auto* api = dynamic_cast<const ApiException*>(&error))
            return humanizeApi(*api);
        if (dynamic_cast<const AccountApiException*>(&error) || dynamic_cast<const VoiceApiException*>(&error))
            return generic();
        return humanizeError(QString::fromUtf8(error.what()));
    } catch (...) {
        return generic();
    }
}

QString humanizeError(const QString& text)
{
    static const QRegularExpression leadingKind(QStringLiteral("^Exception:\\s*"));
    QString result = text;
    // Has to run before looksTechnical, which rejects any text containing "Exception": "Exception:
    // Room is full" becomes "Room is full" and is shown, while a second "Exception" further in
    // still gives the generic text.
    result.remove(leadingKind);
    result = result.trimmed();
    if (result.isEmpty() || looksTechnical(result))
        return generic();
    return result;
}

} // namespace fc
