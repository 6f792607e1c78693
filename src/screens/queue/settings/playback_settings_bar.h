#pragma once
// The room's playback settings in one line above the queue: the mode's icon and summary, under it
// the song length and the length of new breaks, and a tuning mark. One button for assistive
// technology ("Playback settings: <mode>. <songs>. <breaks>."); a tap, Space or Enter opens the
// Playback sheet. It follows only its own texts of the room and shows nothing without a room.

#include "screens/queue/settings/playback_settings_rules.h"
#include "screens/queue/settings/queue_settings_services.h"

#include <QAbstractButton>

#include <optional>

namespace fc::screens {

class PlaybackSettingsBar final : public QAbstractButton {
    Q_OBJECT
public:
    // `services` must outlive the bar.
    explicit PlaybackSettingsBar(const QueueSettingsServices& services, QWidget* parent = nullptr);

    // What the bar shows (none without a room).
    const std::optional<PlaybackBarText>& text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void sync();

    const QueueSettingsServices& m_services;
    std::optional<PlaybackBarText> m_text;
};

} // namespace fc::screens
