// humanizeError: one table over every error kind, every status row and the text rules.
#include "services/rest/humanize_error.h"

#include "services/rest/api_errors.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace fc {
namespace {

// Turns errors of many kinds into the single line a user sees and compares it with the exact text.
// Inputs come in as typed exceptions, exception_ptrs, plain texts, or HTTP failures built by api()
// with a JSON body from message(). The last two tests look at the other side, the what() text
// meant for logs, which may carry the label and part of the body. The two generic texts are the
// fallbacks: one for unknown or technical errors, the other for server failures.
const QString kGeneric = QStringLiteral("Something went wrong. Please try again.");
// Expected for 500, 502 and 599, and for a 503 without a usable message.
const QString kServerGeneric = QStringLiteral("Something went wrong on the server. Please try again.");

// The label holds a method and a path on purpose: if it leaked into the shown line, the exact
// comparison would fail.
QString api(int status, const QString& body)
{
    return humanizeError(ApiException(QStringLiteral("GET /api/x"), status, body));
}

// The text is pasted in without JSON escaping, so a quote in it would break the body. That also
// lets a caller write "\\n" in C++ to get a JSON escape, which the parser turns into a line break.
QString message(const QString& text)
{
    return QStringLiteral(R"({"message":"%1"})").arg(text);
}

// Each row pairs an already computed line with its expected text. A new status needs a row with a
// message and one without, since the two are decided separately.
TEST(HumanizeError, GivesTheOneLineTheUserSees)
{
    // One character past what is accepted as a server message; with `longest` this pins the
    // boundary: 200 is shown as sent, 201 falls back to the text of the 404 row.
    const QString longText(201, QLatin1Char('a'));
    const QString longest(200, QLatin1Char('a'));
    struct Case {
        const char* name;
        // Filled while the table is built, so an exception out of humanizeError would end the test
        // before any row is compared.
        QString shown;
        QString expected;
    };
    // Statuses differ in whether the server's message may be shown: 503 shows it, while 500, 501
    // and 502 do not. Where it may, it is trimmed and then dropped if it looks technical: "GET /x
    // returned 500" is refused, but "GET/x", "FORGET me" and "get well soon" pass, because only an
    // upper-case method standing as a word before a blank counts. Plain texts lose one
    // "Exception:" prefix: "Exception:Exception: x" leaves "Exception: x", which still looks
    // technical and so gives the generic line.
    const Case cases[] = {
        // Error kinds, in rule order.
        {"no error", humanizeError(nullptr), kGeneric},
        {"null exception_ptr", humanizeError(std::exception_ptr()), kGeneric},
        {"sign-in", humanizeError(SignInException("Apple did not return an identity token.")),
         "Apple did not return an identity token."},
        {"import rejected", humanizeError(ImportRejectedException("That playlist is private.")),
         "That playlist is private."},
        {"shared library", humanizeError(SharedLibraryNoAccessException()),
         "The owner hasn't shared their library here."},
        {"unlinked", humanizeError(UnlinkedPlatformException("Spotify", "Platform not linked.")),
         "Spotify isn't linked yet \u2014 link it and try again."},
        {"not configured", humanizeError(PlatformNotConfiguredException("Apple Music", "x")),
         "Apple Music isn't available on this server."},
        {"timeout", humanizeError(ApiTimeoutException("GET /api/x", 4s)),
         "The server didn't respond \u2014 check your connection and try again."},
        {"account", humanizeError(AccountApiException("DELETE /api/account failed", 400, "Nice words")), kGeneric},
        {"voice", humanizeError(VoiceApiException("POST /api/voice/interpret failed: 500 oops")), kGeneric},
        {"through exception_ptr", humanizeError(std::make_exception_ptr(SharedLibraryNoAccessException())),
         "The owner hasn't shared their library here."},

        // Status table: server message where allowed, else the row's text.
        {"400 message", api(400, message("Name is required")), "Name is required"},
        {"400 plain", api(400, "bad"), "That request couldn't be processed."},
        {"401 ignores message", api(401, message("Token revoked")), "Your session expired \u2014 please sign in again."},
        {"403 message", api(403, message("Only the owner can do that")), "Only the owner can do that"},
        {"403 plain", api(403, ""), "You don't have access to that."},
        {"404 trimmed message", api(404, message("  Folder is gone \\n ")), "Folder is gone"},
        {"404 message of 200", api(404, message(longest)), longest},
        {"404 message of 201", api(404, message(longText)), "That couldn't be found."},
        {"409 message", api(409, message("Already in the queue")), "Already in the queue"},
        {"409 plain", api(409, "{}"), "That conflicts with the current state."},
        {"413 ignores message", api(413, message("Max 200 MB")), "That file is too large to upload."},
        {"422 message", api(422, message("Region locked")), "Region locked"},
        {"422 plain", api(422, "[]"), "That can't be played here."},
        {"429 ignores message", api(429, message("Slow down")),
         "Too many requests \u2014 please wait a moment and try again."},
        {"503 message", api(503, message("Maintenance until 10:00")), "Maintenance until 10:00"},
        {"503 plain", api(503, "<html>"), kServerGeneric},
        {"502 ignores message", api(502, message("Maintenance until 10:00")), kServerGeneric},
        {"501 ignores message", api(501, message("The development server does not offer POST /api/folders/f1/sync.")),
         "This server does not offer this."},
        {"500 ignores message", api(500, message("Disk full")), kServerGeneric},
        {"599", api(599, ""), kServerGeneric},
        {"0 message", api(0, message("Offline mode")), "Offline mode"},
        {"0 plain", api(0, "no answer"), kGeneric},
        {"402 message", api(402, message("Upgrade needed")), "Upgrade needed"},
        {"418 plain", api(418, "teapot"), kGeneric},
        {"499 plain", api(499, ""), kGeneric},

        // Server messages that are not for people.
        {"message not text", api(404, R"({"message":42})"), "That couldn't be found."},
        {"message empty", api(404, message("   ")), "That couldn't be found."},
        {"message null", api(404, R"({"message":null})"), "That couldn't be found."},
        {"not an object", api(404, R"(["message"])"), "That couldn't be found."},
        {"method word", api(404, message("GET /x returned 500")), "That couldn't be found."},
        {"failed colon", api(404, message("lookup failed: x")), "That couldn't be found."},
        {"statusCode", api(404, message("statusCode 7")), "That couldn't be found."},
        {"Exception", api(404, message("NoSuchElementException")), "That couldn't be found."},
        {"null check", api(404, message("Null Check operator used")), "That couldn't be found."},
        {"async frame", api(404, message("<asynchronous suspension>")), "That couldn't be found."},
        {"stack line", api(404, message("#12 main")), "That couldn't be found."},
        {"method word inside a word", api(404, message("FORGET me")), "FORGET me"},
        {"method word without a blank", api(404, message("GET/x")), "GET/x"},
        {"lower-case method word", api(404, message("get well soon")), "get well soon"},
        {"hash without digits", api(404, message("Room #A free")), "Room #A free"},

        // Any other error or value: its text form.
        {"plain text", humanizeError(QStringLiteral("Folder missing")), "Folder missing"},
        {"exception prefix", humanizeError(QStringLiteral("Exception: Folder missing")), "Folder missing"},
        {"prefix once only", humanizeError(QStringLiteral("Exception:Exception: x")), kGeneric},
        {"empty text", humanizeError(QString()), kGeneric},
        {"prefix alone", humanizeError(QStringLiteral("Exception:")), kGeneric},
        {"blanks", humanizeError(QStringLiteral("  \n ")), kGeneric},
        {"other error", humanizeError(std::runtime_error("  The disk is full ")), "The disk is full"},
        {"technical error", humanizeError(std::runtime_error("PATCH /api/folders/1 failed (500): x")), kGeneric},
        {"plain error of a service", humanizeError(std::runtime_error("GET /api/rounds failed (404): Not found")),
         kGeneric},
        {"non-standard throw", humanizeError(std::make_exception_ptr(42)), kGeneric},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, c.expected) << c.name;
}

TEST(HumanizeError, LabelsAndBodiesStayInTheLogTextOnly)
{
    const ApiException error(QStringLiteral("POST /api/upload"), 500, QStringLiteral("Traceback: secret internals"));
    // what() does carry label, status and body, since it is meant for logs; the two checks below
    // show that neither label nor body gets into the user's line.
    EXPECT_STREQ(error.what(), "POST /api/upload failed: 500 \u2014 Traceback: secret internals");
    EXPECT_FALSE(humanizeError(error).contains(QStringLiteral("/api/upload")));
    EXPECT_FALSE(humanizeError(error).contains(QStringLiteral("Traceback")));
    // The wait is cut to whole seconds, not rounded: 25,999 ms reads as 25s. The status is 0, as
    // no answer came.
    EXPECT_STREQ(ApiTimeoutException(QStringLiteral("read response body"), 25'999ms).what(),
                 "read response body failed: 0 \u2014 no response within 25s");
}

// The text form goes to logs and crash reports: a whole error page must not ride along, while the
// body itself stays whole for the error texts.
TEST(ApiExceptionText, CarriesOnlyAShortOneLineExcerptOfTheBody)
{
    const QString label = QStringLiteral("GET /api/library");
    // what() returns UTF-8 bytes, so it is decoded before the comparison; the dash and the
    // ellipsis are not ASCII.
    const auto textOf = [&](const QString& body) { return QString::fromUtf8(ApiException(label, 502, body).what()); };
    const QString prefix = QStringLiteral("GET /api/library failed: 502 \u2014 ");
    const qsizetype limit = ApiException::kBodyExcerptLimit;

    // A body of exactly the limit is shown whole, with no ellipsis and no length after it.
    EXPECT_EQ(textOf(QString(limit, QLatin1Char('a'))), prefix + QString(limit, QLatin1Char('a'))) << "at the limit";
    // Each run of line breaks and blanks becomes one blank, so an HTML page of several lines takes
    // up a single log line.
    EXPECT_EQ(textOf(QStringLiteral("<html>\n  <body>Bad gateway</body>\n</html>")),
              prefix + QStringLiteral("<html> <body>Bad gateway</body> </html>"))
        << "one line";

    const QString page = QStringLiteral("<p>") + QString(5000, QLatin1Char('x'));
    const ApiException long_(label, 502, page);
    // The number is the length of the whole body, 3 for "<p>" plus 5000, so a reader of the log
    // can tell how much was left out.
    EXPECT_EQ(QString::fromUtf8(long_.what()),
              prefix + page.left(limit) + QStringLiteral("\u2026 (5003 characters)"));
    // Only the text form is shortened. The body has to stay complete because the user's line is
    // read from its JSON, which a cut would make unreadable.
    EXPECT_EQ(long_.body(), page) << "the body itself stays whole";

    // A cut that would fall inside a character moves before it.
    const QString clef = QStringLiteral("\U0001D11E");
    // The clef takes two UTF-16 units, so after limit - 1 letters a cut at the limit would fall
    // between its halves. The excerpt therefore ends one unit early, with the letters alone.
    const QString astral = QString(limit - 1, QLatin1Char('b')) + clef + clef;
    // The count is in UTF-16 units: 199 letters plus two clefs of two units each make 203. This
    // number is written out for a limit of 200 and has to change with kBodyExcerptLimit.
    EXPECT_EQ(textOf(astral), prefix + QString(limit - 1, QLatin1Char('b')) + QStringLiteral("\u2026 (203 characters)"));
}

} // namespace
} // namespace fc
