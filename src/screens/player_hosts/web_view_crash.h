#pragma once
// How the player page hosts name the death of a web view's renderer in the log and to their epochs.

#include <QString>
#include <QWebEnginePage>

namespace fc::screens {

// "web content process terminated" for a renderer that ended normally, else "render process gone
// (crashed: true|false)".
QString webViewCrashReason(QWebEnginePage::RenderProcessTerminationStatus status);

} // namespace fc::screens
