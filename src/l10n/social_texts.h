/*
 * Provides the wording of the social screens through static methods that hold no state and need no
 * order of calls. Constant texts are literals, and the short number labels use arg(). Sentences
 * with a count, a name or an error pass a pattern in ICU message syntax to formatMessage(),
 * together with a list of named values. The names in that list must match those in the braces, and
 * the compiler does not check that they do.
 */
#pragma once
// The English texts of the social editor, its two settings sheets and a social's lifecycle: part of
// the catalogue (app_localizations.h holds the rest and the texts these share with the rounds),
// kept apart so the socials' wording changes without touching every screen that reads the main
// catalogue.

#include "l10n/message_format.h"

#include <QString>

namespace fc::l10n {

struct SocialTexts {
    // Lifecycle.
    static QString nameTitle() { return QStringLiteral("Name this social"); }
    static QString deleteMessage()
    {
        // Warns that deleting the plan and stopping the music are separate acts: a social already
        // running goes on until it is stopped from the queue.
        return QStringLiteral("The social will be removed. If it is running in a room it keeps playing until you stop it from the queue.");
    }
    static QString alreadyRunning() { return QStringLiteral("A social is already running in this room. Stop it from the queue first."); }

    // The editor.
    static QString summaryFullSongs(qint64 count)
    {
        // The =1 branch matches exactly one, and every other count falls to "other", so 0 gives "0
        // dances". The group-off option leaves out the thousands separator: 1200 reads "1200
        // dances", not "1,200 dances".
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 full songs",
                             {{"count", count}});
    }
    static QString summaryPlayFor(qint64 count, const QString& duration)
    {
        // Chooses the plural as summaryFullSongs() does, then adds the ready-formatted duration: 5
        // and "1:30" give "5 dances · play for 1:30".
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}} \u00b7 play for {duration}",
                             {{"count", count}, {"duration", duration}});
    }
    static QString stopSocial() { return QStringLiteral("Stop social"); }
    static QString startNow() { return QStringLiteral("Start now"); }
    static QString joinRoomToStart() { return QStringLiteral("Join a room to start a plan."); }
    static QString runningNote(const QString& social)
    {
        return formatMessage(u"\u201c{social}\u201d is mixing in this room. Starting this social stops it first.", {{"social", social}});
    }
    static QString addDance() { return QStringLiteral("Add dance"); }
    static QString emptyMessage()
    {
        return QStringLiteral("Add the dances this social rotates through \u2014 each one draws random songs from its folder, never "
                              "repeating a song while unplayed ones remain.");
    }
    // In ICU syntax an apostrophe starts quoted text only when it stands right before a syntax
    // character such as a brace. The one in "Couldn't" is therefore printed as it is; one placed
    // directly before {error} would stop the value from being filled in.
    static QString addDanceFailed(const QString& error) { return formatMessage(u"Couldn't add the dance. {error}", {{"error", error}}); }
    static QString renameFailed(const QString& error) { return formatMessage(u"Couldn't rename the social. {error}", {{"error", error}}); }
    static QString defaultDanceLabel() { return QStringLiteral("Dance"); }
    static QString danceUnplayable()
    {
        // One dance without music holds back the whole social, so the text names that consequence
        // and not just the empty source.
        return QStringLiteral("No playable songs in this source \u2014 the social can't start until this dance has music.");
    }
    static QString danceSettings() { return QStringLiteral("Dance settings"); }
    static QString changeSongs() { return QStringLiteral("Change songs\u2026"); }
    static QString renameDance() { return QStringLiteral("Rename dance"); }
    static QString removeDance() { return QStringLiteral("Remove dance"); }
    static QString fullSong() { return QStringLiteral("Full song"); }
    static QString capPillTip() { return QStringLiteral("How long each song plays before fading into the next dance"); }
    static QString danceListName() { return QStringLiteral("Dances"); }

    // A dance's source.
    static QString songMissing() { return QStringLiteral("Song missing"); }
    static QString wholeLibrary() { return QStringLiteral("your whole library"); }
    static QString playlistMissing() { return QStringLiteral("Playlist missing"); }
    static QString pickerSubtitle() { return QStringLiteral("Each dance draws random songs from a folder or playlist."); }

    // The dance settings sheet.
    static QString songs() { return QStringLiteral("Songs"); }
    static QString playsPerRotation() { return QStringLiteral("Plays per rotation"); }
    // Puts the multiplication sign before the number: 2 gives "×2".
    static QString weightSegment(int weight) { return QStringLiteral("\u00d7%1").arg(weight); }
    // The count applies to each dance separately. With three dances set to 2, 1 and 1, one
    // rotation has four plays by this text.
    static QString weightHint() { return QStringLiteral("Each rotation plays every dance this many times, never the same dance twice in a row."); }
    static QString tempoHint()
    {
        return QStringLiteral("Songs this dance deals are nudged toward this tempo when their own BPM is known. Off, they play at "
                              "their natural speed.");
    }
    // Lower case for use inside a line. summaryFullSongs() has the same words in its own pattern
    // and does not take them from here.
    static QString fullSongsLower() { return QStringLiteral("full songs"); }
    static QString lengthFullSongs() { return QStringLiteral("Play full songs"); }
    static QString lengthCustom() { return QStringLiteral("Its own play time"); }
    static QString playForLabel() { return QStringLiteral("Play for"); }
    static QString fadeLength() { return QStringLiteral("Fade length"); }
    // Does not convert to minutes: 8 gives "8s" and 90 gives "90s".
    static QString seconds(qint64 seconds) { return QStringLiteral("%1s").arg(seconds); }
    static QString hintCustom() { return QStringLiteral("Songs fade out after the play time, then the next dance starts."); }
    static QString hintFullSong() { return QStringLiteral("Songs play to their natural end, even when the social caps other dances."); }
    // The third of three cases: a dance has its own play time, plays in full whatever the social's
    // cap, or, as here, takes whatever the social sets.
    static QString hintInherit() { return QStringLiteral("This dance follows the social's song length."); }

    // The song length sheet.
    static QString capHint()
    {
        // The cap is a default and not a hard limit, which is why the text ends with the override:
        // hintFullSong() describes a dance that ignores it.
        return QStringLiteral("Off = every song plays to its natural end. On = songs fade out after the play time so the mix keeps "
                              "moving \u2014 individual dances can still override.");
    }
    static QString capSwitch() { return QStringLiteral("Cap song length"); }
    static QString playTime() { return QStringLiteral("Play time"); }
    static QString saveFailed(const QString& error) { return formatMessage(u"Couldn't save the change. {error}", {{"error", error}}); }
};

} // namespace fc::l10n
