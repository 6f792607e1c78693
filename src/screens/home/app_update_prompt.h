#pragma once
// The update question that the home screen's update banner and the profile sheet's update row ask.

#include "services/update/app_update_controller.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace fc::screens {

// Asks whether to open the offered update's download page and opens it; a failure to open shows as
// an error notice. Nothing happens without an offer.
QCoro::Task<> startAppUpdate(QWidget* context, AppUpdateController& controller);

} // namespace fc::screens
