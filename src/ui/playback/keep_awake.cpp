/*
 * Turns the enabled flag into one acquire or release on the shared controller, with m_lease
 * recording whether a release is still owed.
 */
#include "ui/playback/keep_awake.h"

#include <QVBoxLayout>

namespace fc::ui {

KeepAwake::KeepAwake(audio::KeepAwakeController& controller, bool enabled, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    setKeepAwakeEnabled(enabled);
}

KeepAwake::~KeepAwake()
{
    if (m_lease)
        m_controller.release();
}

void KeepAwake::setKeepAwakeEnabled(bool enabled)
{
    // Setting the same value twice must not acquire or release twice.
    if (enabled == m_lease)
        return;
    m_lease = enabled;
    if (enabled)
        m_controller.acquire();
    else
        m_controller.release();
}

} // namespace fc::ui
