#pragma once
// BeepPlayer: the count-in beep of a break, a short sound shipped inside the application.
//
// Its deck is made on the first beep and keeps the sound loaded, so later beeps start at once. The
// sound is copied once from the application's resources into a temporary file, since the audio back
// end reads files and addresses but not the application's resources. A sound that cannot be loaded
// leaves the count-in silent and is tried again on the next beep; no failure reaches the caller.
//
// Everything runs on the UI thread.

#include "audio/decks/audio_deck.h"

#include <QPointer>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace fc::audio {

class BeepPlayer {
public:
    // The beep shipped with the application (resources/sounds/beep.wav).
    static inline const QString kBeepAsset = QStringLiteral(":/assets/sounds/beep.wav");

    explicit BeepPlayer(AudioDeckFactory factory, QString asset = kBeepAsset);
    ~BeepPlayer();
    BeepPlayer(const BeepPlayer&) = delete;
    BeepPlayer& operator=(const BeepPlayer&) = delete;

    // Plays the beep from its start (cutting off one still sounding), without waiting.
    void beep();
    // Releases the deck; the next beep makes a new one.
    void dispose();

private:
    QCoro::Task<> play();
    QCoro::Task<bool> ensureLoaded();
    // The sound as a file the deck can open, or an empty text.
    QString soundFile();

    AudioDeckFactory m_factory;
    QString m_asset;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<AudioDeck> m_deck;
    bool m_loaded = false;
    bool m_loading = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace fc::audio
