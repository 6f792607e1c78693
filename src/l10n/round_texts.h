/*
 * Returns the wording of the round screens through static methods that keep no state and can be
 * called in any order. Fixed texts come straight from a literal; the few that vary join the
 * caller's value to literals by plain concatenation, so the value appears exactly as given.
 * Several texts tell the user how play time, breaks and tempo behave. They carry out none of it,
 * so when one of those rules changes, the matching sentence has to be changed here by hand.
 */
#pragma once
// The English texts of a round's dances (their rows, song sources and settings sheet), of the
// round's play-time and default-break sheets, of the round editor and of a round made from a
// preset: part of the catalogue (app_localizations.h holds the rest and the texts these screens
// share with others, such as "Play for <m:ss>").

#include <QString>

namespace fc::l10n {

struct RoundTexts {
    // The dance's row.
    static QString fullSong() { return QStringLiteral("Full song"); }
    static QString songMissing() { return QStringLiteral("Song missing"); }
    static QString playlistMissing() { return QStringLiteral("Playlist missing"); }
    static QString noDanceFolder() { return QStringLiteral("No dance folder \u2014 plays any song"); }
    static QString danceSettings() { return QStringLiteral("Dance settings"); }
    static QString changeSongs() { return QStringLiteral("Change songs\u2026"); }
    static QString renameDance() { return QStringLiteral("Rename dance"); }
    static QString removeDance() { return QStringLiteral("Remove dance"); }
    static QString nameHint() { return QStringLiteral("Name"); }

    // The song source and its picker.
    static QString pickSourceSubtitle()
    {
        // The compiler joins adjacent literals with nothing between them, so the space before the
        // first closing quote is what separates the words; without it the text would read "any
        // depthto let". The other split texts in this struct depend on the same trailing space.
        return QStringLiteral("Drill into a folder to pick a specific song, or tap \u201cRandom from this folder\u201d at any depth "
                              "to let Floorcast pick one for you each time.");
    }
    static QString alwaysThisSong() { return QStringLiteral("Always this song"); }
    // Lower case and without a full stop, so that it can stand inside a longer line. anySongTip()
    // spells out the same words in its own literal and does not follow a change made here.
    static QString wholeLibrary() { return QStringLiteral("your whole library"); }
    // A dance whose folder was deleted: it has nothing to draw from.
    static QString folderGone() { return QStringLiteral("This folder no longer exists"); }
    static QString folderWithoutUploads()
    {
        return QStringLiteral("No uploaded songs in this folder \u2014 pick a folder that has uploads.");
    }
    static QString playlistEmptyOrMissing() { return QStringLiteral("This playlist is empty or missing \u2014 pick another."); }

    // The dance settings sheet.
    static QString songsHeading() { return QStringLiteral("Songs"); }
    static QString customPlayTime() { return QStringLiteral("Custom play time for this dance"); }
    static QString fadeOut() { return QStringLiteral("Fade out"); }
    static QString fadeMode() { return QStringLiteral("Fade mode"); }
    static QString playForLabel() { return QStringLiteral("Play for"); }
    static QString fadeDuration() { return QStringLiteral("Fade duration"); }
    // This text and ownPlayTime() describe two different exceptions to the round's play time: here
    // no set length applies and the song runs out, there another set length takes the round's
    // place.
    static QString naturalEnd() { return QStringLiteral("This song ignores the round's play time and plays to its natural end."); }
    static QString ownPlayTime() { return QStringLiteral("This dance has its own play time."); }
    static QString breakAfter() { return QStringLiteral("Break after"); }
    static QString breakDefault() { return QStringLiteral("Default"); }
    static QString customBreak() { return QStringLiteral("This dance uses a custom break length."); }
    // Expects a duration that is already formatted, since it is placed between the brackets
    // unchanged: "0:10" gives "Using the round default (0:10). Set above 0 to override for this
    // dance only." An empty string would leave an empty pair of brackets.
    static QString usingRoundDefault(const QString& duration)
    {
        return QStringLiteral("Using the round default (") + duration + QStringLiteral("). Set above 0 to override for this dance only.");
    }
    // The counterpart of usingRoundDefault() for a dance that has no break at all, so it offers to
    // add one instead of naming a length to override.
    static QString noBreakHint() { return QStringLiteral("No break \u2014 set this to add one just after this song."); }
    static QString useRoundDefault() { return QStringLiteral("Use the round default"); }
    static QString targetTempo() { return QStringLiteral("Target tempo for this dance"); }
    static QString targetBpm() { return QStringLiteral("Target BPM"); }
    static QString targetTempoOn() { return QStringLiteral("Songs this dance adds play at this tempo (when the song has a known BPM)."); }
    static QString targetTempoOff()
    {
        // States a fallback order: the dance's target, then the song's, then the folder's, then
        // the natural rate. With the dance's target off, a song set to 120 in a folder set to 116
        // plays at 120 by this text. The order of the words matters as much as the words.
        return QStringLiteral("Off: the song's own target BPM applies, then the folder's. With neither set, the song plays at its natural rate.");
    }
    static QString done() { return QStringLiteral("Done"); }

    // The round's play-time sheet.
    static QString roundPlayTime() { return QStringLiteral("Round play time"); }
    static QString roundPlayTimeExplanation()
    {
        // The two times add up: by this text, a play time of 1:30 with a fade of 0:05 keeps a
        // dance sounding for 1:35. "Snapshotted" tells the user that items already in the queue
        // keep the values they were added with, so a later change on this sheet does not reach
        // them.
        return QStringLiteral("\u201cPlay for\u201d is how long each dance plays at full volume before the fade-out begins. Fade duration "
                              "is how long the ramp takes after that. Both are snapshotted onto every queue item this round adds; "
                              "individual dances can still override them.");
    }
    static QString setRoundPlayTime() { return QStringLiteral("Set a play time for this round"); }

    // The round's default-break sheet and pill.
    static QString defaultBreak() { return QStringLiteral("Default break"); }
    static QString defaultBreakExplanation()
    {
        // Counts a break at both ends as well as between dances, so by this text a round of three
        // dances gets four breaks, one more than its dances.
        return QStringLiteral("When on, a break of this length is automatically inserted before the first dance, between each pair of "
                              "dances, and after the last one. Individual dances can still override with their own break length.");
    }
    static QString automaticBreaks() { return QStringLiteral("Automatic breaks"); }
    static QString breakType() { return QStringLiteral("Break type"); }
    static QString silentBreaks() { return QStringLiteral("Each break is timed and silent."); }
    static QString fillerBreaks()
    {
        return QStringLiteral("Each break is timed, with background music playing \u2014 quieter songs you pick below.");
    }
    static QString clapBreaks()
    {
        return QStringLiteral("Each break waits for an audible clap (the playing device listens on its mic), then starts the next song.");
    }
    static QString breakLength() { return QStringLiteral("Break length"); }
    static QString waitUpTo() { return QStringLiteral("Wait up to"); }
    static QString untilClap() { return QStringLiteral("until clap"); }
    static QString clapNote()
    {
        // Zero has a special meaning in this text: no time limit, not a break that ends at once.
        // With 0:30 set, the next song starts at the clap or after 0:30, whichever comes first;
        // with 0 only the clap starts it.
        return QStringLiteral("The next song starts at the clap or when this time runs out. Set to 0 to wait for the clap.");
    }
    static QString fillerMusic() { return QStringLiteral("Filler music"); }
    static QString fillerNote()
    {
        return QStringLiteral("Background music that plays during the breaks instead of silence. Overrides the room's filler for breaks "
                              "this round inserts.");
    }
    static QString fillerVolume() { return QStringLiteral("Filler volume"); }
    static QString countInBeeps() { return QStringLiteral("Count-in beeps"); }
    static QString beepsOff() { return QStringLiteral("Off"); }
    // Only exactly 1 takes the singular: 1 gives "1 beep", 4 gives "4 beeps" and 0 gives "0
    // beeps", not the text of beepsOff(). The space before the word belongs to the literals,
    // because the number is joined on without one.
    static QString beeps(int count) { return QString::number(count) + (count == 1 ? QStringLiteral(" beep") : QStringLiteral(" beeps")); }
    static QString beepsNote() { return QStringLiteral("Played before each song so dancers can find the beat."); }
    static QString clapBreaksPill() { return QStringLiteral("Clap breaks"); }
    static QString noBreaks() { return QStringLiteral("No breaks"); }
    // The literal ends in a space so that the error text follows as a second sentence. The error
    // is shown to the user word for word, and an empty one leaves just the first sentence.
    // addDanceFailed() and renameFailed() are built the same way.
    static QString saveFailed(const QString& error) { return QStringLiteral("Couldn't save the change. ") + error; }

    // The round editor.
    static QString startNow() { return QStringLiteral("Start now"); }
    static QString addDance() { return QStringLiteral("Add dance"); }
    static QString joinRoomToStart() { return QStringLiteral("Join a room to start a plan."); }
    static QString emptyMessage()
    {
        return QStringLiteral("Each dance in a round plays one song for a set length. Add your first dance and pick a folder or a "
                              "specific song.");
    }
    static QString danceList() { return QStringLiteral("Dances"); }
    static QString roundSetup() { return QStringLiteral("Round setup"); }
    // Same word as danceList(), kept as a separate text so that the figure's caption and the
    // list's name can be worded independently.
    static QString statDances() { return QStringLiteral("Dances"); }
    static QString statTotalTime() { return QStringLiteral("Total time"); }
    // A placeholder to show in place of a total, so it is plain text and must not be parsed as a
    // duration.
    static QString noTotalTime() { return QStringLiteral("-"); }
    static QString defaults() { return QStringLiteral("Defaults"); }
    static QString newDanceLabel() { return QStringLiteral("Dance"); }
    static QString addDanceFailed(const QString& error) { return QStringLiteral("Couldn't add the dance. ") + error; }
    static QString renameFailed(const QString& error) { return QStringLiteral("Couldn't rename the round. ") + error; }

    // The preset match sheet.
    static QString presetSubtitle()
    {
        return QStringLiteral("Each dance plays songs from its own folder. Check the matches before creating the round.");
    }
    static QString anySong() { return QStringLiteral("Any song"); }
    static QString anySongTip() { return QStringLiteral("Random from your whole library"); }
    static QString closeMatch() { return QStringLiteral("Close match \u2014 check it's right"); }
    static QString chooseFolder() { return QStringLiteral("Choose folder"); }
    static QString change() { return QStringLiteral("Change"); }
    static QString createRound() { return QStringLiteral("Create round"); }
    static QString presetPickSubtitle() { return QStringLiteral("Pick the folder (or playlist) that holds this dance's songs."); }
};

} // namespace fc::l10n
