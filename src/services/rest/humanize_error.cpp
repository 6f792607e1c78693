/*
 * Turns an error into one sentence to show to the user. A stored exception is rethrown to reach
 * its object, the object is matched by type, and an unknown kind falls back to its what() text,
 * shown if it does not look technical. For HTTP answers the status chooses the wording, and for
 * some statuses a short, plain message from the server replaces it. When nothing better is found,
 * or something throws on the way, the generic line is returned.
 */
#include "services/rest/humanize_error.h"

#include "l10n/app_localizations.h"
#include "protocol/json_fields.h"
#include "services/rest/api_errors.h"

#include <QRegularExpression>

#include <optional>

namespace fc {

namespace {

using Text = l10n::AppLocalizations;

constexpr qsizetype kMaxServerMessageLength = 200;

// Texts that read like a program's output rather than a sentence for people: request labels, error
// kinds, status fields, null checks, async frames and stack-trace lines.
bool looksTechnical(const QString& text)
{
    // Case matters and the word must stand alone: "GET /x" counts as technical, "Please get a
    // ticket" and "BUDGET full" do not.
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
    try {
        // Whatever these calls throw on a body of another shape ends in the catch below, and the
        // caller's fallback is used.
        const protocol::Json value = protocol::field::parse(body.toStdString());
        protocol::field::requireObject(value, "error answer");
        const auto text = protocol::field::optionalText(value, "message");
        if (!text)
            return std::nullopt;
        const QString message = QString::fromStdString(*text).trimmed();
        // An overlong message is dropped whole, not shortened, so no half sentence is shown.
        if (message.isEmpty() || message.size() > kMaxServerMessageLength || looksTechnical(message))
            return std::nullopt;
        return message;
    } catch (...) {
        return std::nullopt;
    }
}

QString humanizeApi(const ApiException& error)
{
    const auto orMessage = [&](const QString& fallback) { return serverMessage(error.body()).value_or(fallback); };
    const int status = error.statusCode();
    switch (status) {
    case 400: return orMessage(Text::errorBadRequest());
    case 401: return Text::errorSessionExpired();
    case 403: return orMessage(Text::errorNoAccess());
    case 404: return orMessage(Text::errorNotFound());
    case 409: return orMessage(Text::errorConflict());
    case 413: return Text::errorFileTooLarge();
    case 422: return orMessage(Text::errorNotPlayableHere());
    case 429: return Text::errorTooManyRequests();
    case 503: return orMessage(Text::errorServer());
    // Not a failure to try again: the server has no such feature.
    case 501: return Text::errorNotOffered();
    default: break;
    }
    // Reached by codes such as 500 and 502, whose bodies are not consulted, unlike that of 503.
    if (status >= 500)
        return Text::errorServer();
    return orMessage(Text::errorGeneric());
}

} // namespace

QString humanizeError(std::nullptr_t)
{
    return Text::errorGeneric();
}

QString humanizeError(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so null is answered first.
    if (!error)
        return Text::errorGeneric();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        // Caught by reference, so the object keeps its real type for the dynamic_cast tests.
        return humanizeError(caught);
    } catch (...) {
        return Text::errorGeneric();
    }
}

QString humanizeError(const std::exception& error)
{
    try {
        if (const auto* signIn = dynamic_cast<const SignInException*>(&error))
            return signIn->message();
        if (const auto* rejected = dynamic_cast<const ImportRejectedException*>(&error))
            return rejected->message();
        if (dynamic_cast<const SharedLibraryNoAccessException*>(&error))
            return Text::errorLibraryNotShared();
        if (const auto* unlinked = dynamic_cast<const UnlinkedPlatformException*>(&error))
            return Text::errorPlatformNotLinked(unlinked->platform());
        if (const auto* missing = dynamic_cast<const PlatformNotConfiguredException*>(&error))
            return Text::errorPlatformUnavailable(missing->platform());
        // Must come before the ApiException test, which a timeout also passes; it would then be
        // worded by its status 0.
        if (dynamic_cast<const ApiTimeoutException*>(&error))
            return Text::errorNoResponse();
        if (const auto* api = dynamic_cast<const ApiException*>(&error))
            return humanizeApi(*api);
        // Matched by type because their text, such as "label (500): reason", could pass the
        // technical check and be shown.
        if (dynamic_cast<const AccountApiException*>(&error) || dynamic_cast<const VoiceApiException*>(&error))
            return Text::errorGeneric();
        return humanizeError(QString::fromUtf8(error.what()));
    } catch (...) {
        return Text::errorGeneric();
    }
}

QString humanizeError(const QString& text)
{
    static const QRegularExpression leadingKind(QStringLiteral("^Exception:\\s*"));
    QString result = text;
    // Removed before the check, which rejects that word: "Exception: Room is full" becomes "Room
    // is full", while "SomeException: x" stays as it is and gives the generic line.
    result.remove(leadingKind);
    result = result.trimmed();
    if (result.isEmpty() || looksTechnical(result))
        return Text::errorGeneric();
    return result;
}

} // namespace fc
