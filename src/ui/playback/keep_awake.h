#pragma once
// KeepAwake: holds the display awake while it is shown enabled. Wrap a screen's content in it; the
// content shows unchanged. Each enabled KeepAwake counts once on the controller, from the moment it
// is enabled (or made) to the moment it is disabled (or destroyed).

#include "audio/keepawake/keep_awake_controller.h"

#include <QWidget>

namespace fc::ui {

class KeepAwake final : public QWidget {
    Q_OBJECT
public:
    // `controller` must outlive the widget. `child` becomes its content.
    KeepAwake(audio::KeepAwakeController& controller, bool enabled, QWidget* child, QWidget* parent = nullptr);
    ~KeepAwake() override;

    void setKeepAwakeEnabled(bool enabled);
    bool holdsLease() const { return m_lease; }

private:
    audio::KeepAwakeController& m_controller;
    bool m_lease = false;
};

} // namespace fc::ui
