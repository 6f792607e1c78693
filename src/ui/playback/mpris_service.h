#pragma once
// The desktop's media-player interface on the session bus (org.mpris.MediaPlayer2 and its .Player
// interface at /org/mpris/MediaPlayer2), so the media keys reach the player while another window
// has the focus. It offers play/pause, next and previous, run by the same rules as the media keys
// inside the window; the properties say what those would do now.

#include "ui/playback/playback_actions.h"

#include <QDBusConnection>
#include <QObject>

namespace fc::ui {

class MprisService final : public QObject {
    Q_OBJECT
public:
    static constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
    static constexpr char kServiceName[] = "org.mpris.MediaPlayer2.floorcast";

    // `actions` must outlive the service.
    explicit MprisService(PlaybackActions& actions, QDBusConnection bus = QDBusConnection::sessionBus(),
                          QObject* parent = nullptr);
    ~MprisService() override;

    // Registers the object and the service name ("org.mpris.MediaPlayer2.floorcast", or with
    // ".instance<pid>" appended when another instance holds it). False when the bus refuses both.
    bool registerOnBus();
    // The name the service got; empty before registerOnBus succeeded.
    QString serviceName() const { return m_serviceName; }

    PlaybackActions& actions() const { return m_actions; }

private:
    PlaybackActions& m_actions;
    QDBusConnection m_bus;
    QString m_serviceName;
};

} // namespace fc::ui
