/*
 * Counts holders and calls the back end just on the steps 0 to 1 and 1 to 0.
 */
#include "audio/keepawake/keep_awake_controller.h"

namespace fc::audio {

void KeepAwakeController::acquire()
{
    if (m_count++ == 0)
        m_backend.setAwake(true);
}

void KeepAwakeController::release()
{
    if (m_count == 0)
        return;
    if (--m_count == 0)
        m_backend.setAwake(false);
}

} // namespace fc::audio
