#pragma once
// What several of the Now tab's widgets share (private to the tab's sources): the haptic note, the
// swap button's single tap and the swap request.

#include "screens/nowplaying/now_tab/now_tab.h"

#include <QObject>

#include <string>

class QEvent;

namespace fc::screens {

class SwapsInFlight;

// Devices without haptics (every desktop this runs on) only note the feedback.
void haptic(const char* kind);

// A double click on a swap button is one tap: its second press never reaches the button.
class SingleTap final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override;
};

// Draws the entry again unless its swap is still in flight; a swap that cannot go out says so.
void requestSwap(NowTabInputs& in, SwapsInFlight& swaps, const std::string& itemId, QWidget* context);

} // namespace fc::screens
