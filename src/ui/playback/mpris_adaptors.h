/*
 * Answers D-Bus reads and calls: the root interface with fixed values and the application title,
 * the player interface mostly from PlaybackActions. The player adaptor keeps only a reference, so
 * its status is worked out anew at each read and the actions object must outlive it. Its slots go
 * through runMediaKey, which checks the same conditions that the properties report.
 */
#pragma once
// The two D-Bus adaptors of MprisService (internal to it).

#include "ui/playback/playback_actions.h"

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace fc::ui {

class MprisRootAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(QObject* object);

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    // Required by the interface; the player neither raises its window nor quits from the bus.
    void Raise() {}
    void Quit() {}
};

class MprisPlayerAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)
public:
    MprisPlayerAdaptor(QObject* object, PlaybackActions& actions);

    QString playbackStatus() const;
    // The test runMediaKey makes before next, so true means a Next call would act.
    bool canGoNext() const { return m_actions.inRoom(); }
    bool canGoPrevious() const { return m_actions.inRoom(); }
    bool canPlay() const { return transportAllowed(m_actions.playerState()); }
    // PlayPause is one toggle under one rule, so pausing is allowed exactly when playing is, even
    // while already paused.
    bool canPause() const { return canPlay(); }
    bool canSeek() const { return false; }
    bool canControl() const { return true; }

public slots:
    // The result of runMediaKey is dropped, so a call that may not act, such as Next outside a
    // room, simply does nothing.
    void PlayPause() { runMediaKey(m_actions, MediaKey::playPause); }
    void Next() { runMediaKey(m_actions, MediaKey::next); }
    void Previous() { runMediaKey(m_actions, MediaKey::previous); }

private:
    PlaybackActions& m_actions;
};

} // namespace fc::ui
