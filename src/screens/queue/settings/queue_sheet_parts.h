#pragma once
// What the song and round settings sheets share: the sheet that fits its content, the rule that
// closes a sheet whose subject left the room, and small text pieces. Their inputs are the settings
// sheets' one bundle, QueueSettingsServices.

#include "protocol/room.h"
#include "session/connection_controller.h"
#include "state/value_holder.h"
#include "ui/components/elided_label.h"
#include "ui/theme/app_theme.h"
#include "util/time/clock.h"

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <functional>

namespace fc::ui {
class CoverImagePipeline;
class ModalOverlay;
} // namespace fc::ui

namespace fc::screens {

// Opens a bottom sheet over `context`'s window around `body`, as tall as the body needs at the
// sheet's width (it scrolls when the window is shorter). Call refitSheet when the body's height
// changes.
ui::ModalOverlay* openFittedSheet(QWidget* context, QWidget* body);
void refitSheet(ui::ModalOverlay* overlay);

// Closes a sheet whose subject is gone (the `gone` test), one event-loop turn after it was seen
// gone, and only while the sheet is the top route: with another route above it, it waits until
// the sheet is on top again, and closes then if the subject is still gone.
class GoneSheetCloser final : public QObject {
    Q_OBJECT
public:
    GoneSheetCloser(ui::ModalOverlay* overlay, std::function<bool()> gone);
    // The subject may have gone: closes after this turn of the event loop when it has.
    void check();

private:
    void attempt();

    QPointer<ui::ModalOverlay> m_overlay;
    std::function<bool()> m_gone;
    bool m_queued = false;
};

// A plain-text label in a theme style and colour.
QLabel* sheetLabel(const QString& text, const ui::TextStyle& style, quint32 color, QWidget* parent, bool wrap = false);
void setLabelColor(QLabel* label, quint32 color);

} // namespace fc::screens
