/*
 * Turns a web page's render process termination status into a short reason text.
 */
#include "screens/player_hosts/web_view_crash.h"

namespace fc::screens {

QString webViewCrashReason(QWebEnginePage::RenderProcessTerminationStatus status)
{
    if (status == QWebEnginePage::NormalTerminationStatus)
        return QStringLiteral("web content process terminated");
    // A killed process counts as not crashed and reads "render process gone (crashed: false)".
    const bool crashed = status == QWebEnginePage::CrashedTerminationStatus
                         || status == QWebEnginePage::AbnormalTerminationStatus;
    return QStringLiteral("render process gone (crashed: ") + (crashed ? QStringLiteral("true") : QStringLiteral("false"))
           + QStringLiteral(")");
}

} // namespace fc::screens
