/*
 * Sends the three account calls and turns any answer outside 200 to 299 into an
 * AccountApiException. The public methods are plain functions that hand a copy of the client to a
 * coroutine, so a waiting call does not depend on the AccountApi object. Each coroutine awaits its
 * answer and passes it to check before using anything from it.
 */
#include "services/account/account_api.h"

#include "protocol/json_fields.h"
#include "services/rest/api_errors.h"

namespace fc {

namespace {

namespace field = protocol::field;

// Passes 2xx; otherwise raises with the label followed by " failed".
void check(const ApiResponse& response, const char* label)
{
    if (response.status >= 200 && response.status <= 299)
        return;
    // This is the fallback text: a 503 whose body is not a JSON object with a "message" is
    // reported as "HTTP 503".
    QString message = QStringLiteral("HTTP ") + QString::number(response.status);
    try {
        const protocol::Json body = field::parse(response.body.toStdString());
        if (body.is_object()) {
            if (const auto text = field::optionalText(body, "message"))
                message = QString::fromStdString(*text);
        }
    } catch (const protocol::DecodeError&) {
        // Not JSON, or a "message" that is no text: the status line stays.
    }
    throw AccountApiException(QString::fromLatin1(label) + QStringLiteral(" failed"), response.status, message);
}

QCoro::Task<> deleteAccountCall(ApiClient client)
{
    check(co_await client.del(client.url(QStringLiteral("/api/account"))), "Account deletion");
}

QCoro::Task<> signOutEverywhereCall(ApiClient client)
{
    check(co_await client.post(client.url(QStringLiteral("/api/auth/sign-out-all"))), "Sign out everywhere");
}

QCoro::Task<QString> exportDataCall(ApiClient client)
{
    const ApiResponse response
        = co_await client.get(client.url(QStringLiteral("/api/account/export")), AccountApi::kExportTimeout);
    // Must run before the body is returned, or an error answer would be handed to the caller as
    // the export.
    check(response, "Data export");
    co_return response.text();
}

} // namespace

QCoro::Task<> AccountApi::deleteAccount() const
{
    return deleteAccountCall(client());
}

QCoro::Task<> AccountApi::signOutEverywhere() const
{
    return signOutEverywhereCall(client());
}

QCoro::Task<QString> AccountApi::exportData() const
{
    return exportDataCall(client());
}

} // namespace fc
