/*
 * Composes the text forms of the REST error kinds and hands them to the standard exception bases,
 * so that what() carries them for logs. The parts are also kept as members, because
 * humanizeError() chooses its wording by type and by such parts where it can. Where a parameter
 * goes into both, the base is initialized first, so the text is built before std::move empties the
 * parameter.
 */
#include "services/rest/api_errors.h"

namespace fc {

namespace {

// The bytes must stay UTF-8, since humanizeError() reads what() back with QString::fromUtf8.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A body as it appears in the text form: one line, at most kBodyExcerptLimit characters. Answers
// can be whole HTML pages or stack traces; the text form goes to logs and crash reports, while
// the full body stays available through body().
QString bodyExcerpt(const QString& body)
{
    QString line = body.simplified();
    if (line.size() <= ApiException::kBodyExcerptLimit)
        return line;
    qsizetype cut = ApiException::kBodyExcerptLimit;
    // If the character at index 199 opens a surrogate pair, the cut moves from 200 to 199 and the
    // pair is left out whole.
    if (line.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    // The count is that of the raw body, before its blanks were collapsed, so it can exceed the
    // length of the line that was cut.
    return line.left(cut) + QStringLiteral("\u2026 (%1 characters)").arg(body.size());
}

} // namespace

ApiException::ApiException(QString label, int statusCode, QString body)
    : std::runtime_error(utf8(label + QStringLiteral(" failed: ") + QString::number(statusCode)
                              + QStringLiteral(" \u2014 ") + bodyExcerpt(body)))
    , m_label(std::move(label))
    , m_statusCode(statusCode)
    , m_body(std::move(body))
{
}

// Seconds are rounded down: a limit of 1500 ms reads 1s and one of 999 ms reads 0s, while m_limit
// keeps the exact value.
ApiTimeoutException::ApiTimeoutException(QString label, std::chrono::milliseconds limit)
    : ApiException(std::move(label), 0,
                   QStringLiteral("no response within %1s").arg(std::chrono::floor<std::chrono::seconds>(limit).count()))
    , m_limit(limit)
{
}

NetworkException::NetworkException(QString label, int networkError, QString description)
    : std::runtime_error(utf8(label + QStringLiteral(" failed: ") + description))
    , m_label(std::move(label))
    , m_networkError(networkError)
    , m_description(std::move(description))
{
}

// The base is a logic_error, so a handler for std::runtime_error does not catch this kind.
InvalidRequestException::InvalidRequestException(const QString& reason)
    : std::invalid_argument(utf8(QStringLiteral("InvalidRequestException: ") + reason))
{
}

SignInException::SignInException(QString message, std::optional<QString> code)
    : std::runtime_error(utf8(QStringLiteral("SignInException: ") + message))
    , m_message(std::move(message))
    , m_code(std::move(code))
{
}

ImportRejectedException::ImportRejectedException(QString message)
    : std::runtime_error(utf8(message))
    , m_message(std::move(message))
{
}

SharedLibraryNoAccessException::SharedLibraryNoAccessException()
    : std::runtime_error("SharedLibraryNoAccessException: owner has not shared their library here.")
{
}

PlatformNotConfiguredException::PlatformNotConfiguredException(QString platform, QString message)
    : std::runtime_error(utf8(platform + QStringLiteral(" not configured: ") + message))
    , m_platform(std::move(platform))
    , m_message(std::move(message))
{
}

UnlinkedPlatformException::UnlinkedPlatformException(QString platform, QString message)
    : std::runtime_error(utf8(platform + QStringLiteral(" not linked: ") + message))
    , m_platform(std::move(platform))
    , m_message(std::move(message))
{
}

AccountApiException::AccountApiException(QString label, int statusCode, QString message)
    : std::runtime_error(utf8(label + QStringLiteral(" (") + QString::number(statusCode) + QStringLiteral("): ") + message))
    , m_label(std::move(label))
    , m_statusCode(statusCode)
    , m_message(std::move(message))
{
}

VoiceApiException::VoiceApiException(QString message)
    : std::runtime_error(utf8(message))
    , m_message(std::move(message))
{
}

} // namespace fc
