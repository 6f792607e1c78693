// The button that records while it is held, by pointer or by Space.
#include "screens/home/voice/home_voice.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace fc::screens {

HoldToTalkButton::HoldToTalkButton(QWidget* parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("voiceHoldToTalk"));
    setProperty("variant", QStringLiteral("filled"));
    setFocusPolicy(Qt::StrongFocus);
}

void HoldToTalkButton::mousePressEvent(QMouseEvent* event)
{
    // The base class is not called for a press, so no clicked() comes from the mouse; the pressed
    // look is set by hand below.
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        event->ignore();
        return;
    }
    m_held = true;
    setDown(true);
    emit pressedDown();
}

void HoldToTalkButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Without a press taken here there is nothing to end, so releasedUp answers exactly one
    // pressedDown.
    if (event->button() != Qt::LeftButton || !m_held) {
        event->ignore();
        return;
    }
    m_held = false;
    setDown(false);
    emit releasedUp();
}

void HoldToTalkButton::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is left out, or a key kept down would switch recording on and off again and
    // again.
    if (!event->isAutoRepeat()
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit activated();
        return;
    }
    QPushButton::keyPressEvent(event);
}

bool HoldToTalkButton::event(QEvent* event)
{
    if (event->type() == QEvent::TouchCancel && m_held) {
        // Clearing the hold first makes a later release find nothing to end, so a cancelled touch
        // is not sent as well.
        m_held = false;
        setDown(false);
        emit cancelled();
        return true;
    }
    return QPushButton::event(event);
}

} // namespace fc::screens
