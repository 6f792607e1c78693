// The voice command's button on the app bar: shown while the server takes voice commands, the
// connection is ready and no room is being rejoined, on windows wider than a phone's; it opens the
// dialog.
#include "screens/home/voice/home_voice.h"

#include "l10n/app_localizations.h"
#include "session/connection_controller.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"

#include <QBoxLayout>
#include <QEvent>

namespace fc::screens {

using l10n::AppLocalizations;

VoiceCommandAction::VoiceCommandAction(const VoiceCommandAvailability& availability, ConnectionController& connection,
                                       const ValueHolder<protocol::Ptr<protocol::Room>>& room,
                                       std::function<void(QWidget*)> open, QWidget* parent)
    : QWidget(parent)
    , m_availability(availability)
    , m_connection(connection)
    , m_room(room)
{
    // The widget decides its own visibility: the three watched holders, its show event and its
    // window's events all lead to sync(), which works everything out afresh.
    setObjectName(QStringLiteral("VoiceCommandAction"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* button = new ui::GlyphButton(ui::icons::kAutoAwesome, AppLocalizations::voiceTitle(), 24, this);
    button->setObjectName(QStringLiteral("voiceCommandButton"));
    connect(button, &QAbstractButton::clicked, this, [this, open = std::move(open)] {
        if (open)
            open(this);
    });
    row->addWidget(button);
    for (const StateHolder* input : std::initializer_list<const StateHolder*>{&availability, &connection, &room})
        connect(input, &StateHolder::changed, this, [this] { sync(); });
    sync();
}

void VoiceCommandAction::showEvent(QShowEvent* event)
{
    // The button may have been moved to another window since it was built, so the window is looked
    // up again when it is shown.
    QWidget::showEvent(event);
    sync();
}

bool VoiceCommandAction::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the window handles its own event. Queueing lets that finish before
    // the visibility changes, and the call is dropped if this button is destroyed first.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(this, [this] { sync(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void VoiceCommandAction::sync()
{
    // The window's width decides; follow it wherever this button ends up.
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // The filter moves along with the button, so an old window no longer triggers updates; a
    // destroyed window has already turned the pointer null.
    if (window != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window)
            m_window->installEventFilter(this);
    }
    const ConnectionState& state = m_connection.value();
    // The id of a room being rejoined counts only while no room is held.
    const bool rejoiningRoom = !m_room.value() && state.rejoiningRoomId().has_value();
    // A window 599 wide hides the button and one 600 wide shows it; without a window the width
    // does not count.
    const bool phone = m_window && m_window->width() < 600;
    m_wanted = m_availability.available() && state.status() == Status::ready && !rejoiningRoom && !phone;
    // This compares the button's own flag, not whether its ancestors are on screen. It also ends
    // the loop in which showing raises showEvent, which calls sync() again.
    if (isVisibleTo(parentWidget()) != m_wanted)
        setVisible(m_wanted);
}

} // namespace fc::screens
