/*
 * Builds the wording for a screen that arranges rounds into a heat. Fixed phrases return a
 * literal, short phrases with a value join strings, and texts that count things or embed a round's
 * name go through formatMessage. The functions are static and keep no state, so they can be called
 * in any order and each call returns a fresh QString. Choosing between alternative texts, such as
 * an empty or a filled summary, is left to the caller. Durations and seconds arrive as finished
 * strings, while counts arrive as numbers.
 */
#pragma once
// The English texts of the heat editor, its round settings sheet and a heat's lifecycle: part of
// the catalogue (app_localizations.h holds the rest and the texts these share with the other
// plans; round_texts.h the break wording the heat sheet shares with the round's).

#include "l10n/message_format.h"

#include <QString>

namespace fc::l10n {

// Used as a named scope: there are no data members and nothing needs an instance. A new text with
// a count should follow dances(), so that one and many both read correctly.
struct HeatTexts {
    // Lifecycle.
    static QString nameTitle() { return QStringLiteral("Name this heat"); }
    // The wording makes two promises that the deletion has to keep: the rounds themselves survive,
    // and songs already queued from the heat are left alone. Change it together with that
    // behaviour.
    static QString deleteMessage()
    {
        return QStringLiteral("The heat will be removed. Its rounds stay, and songs already added to a queue stay there.");
    }

    // The editor's operations.
    static QString renameFailed(const QString& error) { return QStringLiteral("Couldn't rename the heat. ") + error; }
    // The first sentence ends in a space and the error is appended unchanged, so the error should
    // be a displayable sentence of its own: "Timed out." gives "Couldn't add the round. Timed
    // out."
    static QString addFailed(const QString& error) { return QStringLiteral("Couldn't add the round. ") + error; }
    static QString removeFailed(const QString& error) { return QStringLiteral("Couldn't remove the round. ") + error; }
    static QString reorderFailed(const QString& error) { return QStringLiteral("Couldn't reorder the rounds. ") + error; }

    // The header and the inspector.
    static QString emptySummary() { return QStringLiteral("Empty \u2014 drag rounds in to build a schedule."); }
    // The three counts are independent, and each picks its own singular. summary(3, 12, 1) reads
    // "3 rounds · 12 dances · 1 round through". Zero takes the "other" branch and gives "0
    // rounds"; the function doesn't switch to emptySummary() by itself.
    static QString summary(qint64 rounds, qint64 dances, qint64 through)
    {
        // The names in the braces must match the keys of the argument list below. "=1" matches
        // exactly one, and "::group-off" leaves out thousands separators, so 1200 prints as
        // "1200". The word "through" stands outside the last plural because it is the same for
        // both forms.
        return formatMessage(u"{rounds, plural, =1{1 round} other{{rounds, number, ::group-off} rounds}} \u00b7 "
                             u"{dances, plural, =1{1 dance} other{{dances, number, ::group-off} dances}} \u00b7 "
                             u"{through, plural, =1{1 round} other{{through, number, ::group-off} rounds}} through",
                             {{"rounds", rounds}, {"dances", dances}, {"through", through}});
    }
    static QString heatRun() { return QStringLiteral("Heat run"); }
    static QString statRounds() { return QStringLiteral("Rounds"); }
    static QString statDances() { return QStringLiteral("Total dances"); }
    static QString statThrough() { return QStringLiteral("Rounds through"); }
    // States the same playing order as interleaveNote(), so the two must change together. With
    // rounds A and B of two dances each, the order described is A1, B1, A2, B2.
    static QString inspectorNote()
    {
        return QStringLiteral("The heat plays its rounds dance by dance: first dances from every round, then second dances, and so on.");
    }

    // The shelf.
    static QString noRounds() { return QStringLiteral("No rounds yet. A heat takes turns between rounds, so make a round first."); }
    static QString newRound() { return QStringLiteral("New round"); }
    static QString availableRounds() { return QStringLiteral("Available rounds"); }
    // dances(1) gives "1 dance" and dances(4) gives "4 dances". Zero gives "0 dances"; the word
    // "Empty" is a separate text, emptyRound(), that the caller has to choose.
    static QString dances(qint64 count)
    {
        return formatMessage(u"{count, plural, =1{1 dance} other{{count, number, ::group-off} dances}}", {{"count", count}});
    }
    static QString emptyRound() { return QStringLiteral("Empty"); }
    static QString addToHeat() { return QStringLiteral("Add to heat"); }

    // The workspace.
    static QString dragHere() { return QStringLiteral("Drag rounds here"); }
    static QString dropToAdd() { return QStringLiteral("Drop to add"); }
    // Tells the user that one round may be in a heat more than once. Code that handles the rows
    // therefore can't treat the round alone as a unique key.
    static QString emptyHint()
    {
        return QStringLiteral("Long-press a round on the left and drop it here, or just tap it to add. Drop the same round in twice to "
                              "play each of its dances twice.");
    }
    static QString playsInOrder() { return QStringLiteral("Plays in order"); }
    static QString interleaveNote()
    {
        return QStringLiteral("At play time, the heat interleaves the rounds dance by dance: each round contributes its 1st dance, then "
                              "each its 2nd, and so on.");
    }
    static QString roundsListName() { return QStringLiteral("Rounds in this heat"); }
    static QString roundDeleted() { return QStringLiteral("(round deleted)"); }
    // The unit is added here, so the caller passes the bare number as text: "2.5" becomes "2.5 s
    // fade".
    static QString fadePill(const QString& seconds) { return seconds + QStringLiteral(" s fade"); }
    static QString customizeRound() { return QStringLiteral("Customize this round's settings for this heat"); }
    static QString removeFromHeat() { return QStringLiteral("Remove from heat"); }
    // The same buttons of one round's row, named by the round (a screen reader meets several rows).
    static QString customizeRoundNamed(const QString& round)
    {
        // The name is passed as an argument and not joined into the pattern, where a brace in it
        // would be read as syntax. The apostrophe is the typographic U+2019, which has no meaning
        // in a message pattern, whereas the ASCII one is its quoting character.
        return formatMessage(u"Customize {round}\u2019s settings for this heat", {{"round", round}});
    }
    // Names the round so that the buttons of different rows can be told apart; removeFromHeat() is
    // the same action without the name.
    static QString removeRoundFromHeat(const QString& round)
    {
        return formatMessage(u"Remove {round} from heat", {{"round", round}});
    }
    static QString dragToReorder() { return QStringLiteral("Drag to reorder"); }

    // The round settings sheet.
    static QString sheetSubtitle() { return QStringLiteral("Heat overrides for this round"); }
    // Explains the precedence the sheet works under: a dance's own setting beats the heat's
    // override, which in turn beats the round's default. playDanceWins() repeats the first half of
    // that rule.
    static QString sheetIntro()
    {
        return QStringLiteral("Per-dance settings inside the round still win \u2014 these only override the round-level defaults for "
                              "THIS heat.");
    }
    static QString customFade() { return QStringLiteral("Custom fade for this round"); }
    static QString playFor() { return QStringLiteral("Play for"); }
    static QString fadeRampLength() { return QStringLiteral("Fade ramp length"); }
    static QString fadeCustom() { return QStringLiteral("Custom fade just for this round in this heat."); }
    // Gives no number, unlike fadeFromRound(), because the fade follows whatever the room is set
    // to at the time.
    static QString fadeFromRoom()
    {
        return QStringLiteral("Inheriting from the room \u2014 the round will fade however the room is currently set.");
    }
    // Appends " s." itself, so "3" gives "Inheriting the round fade · 3 s."
    static QString fadeFromRound(const QString& seconds) { return QStringLiteral("Inheriting the round fade \u00b7 ") + seconds + QStringLiteral(" s."); }
    static QString customBreak() { return QStringLiteral("Custom break settings for this round"); }
    static QString fillerNote() { return QStringLiteral("Background music that plays during the breaks instead of silence."); }
    static QString breakReplaces() { return QStringLiteral("These break settings replace the round's own for this heat."); }
    static QString breakNone() { return QStringLiteral("No automatic breaks for this round in this heat."); }
    // Adds only the full stop, so unlike the seconds in fadeFromRound() the duration must already
    // carry its unit. breakFromRoundSettings() is the wording for when there is no single duration
    // to show.
    static QString breakFromRound(const QString& duration) { return QStringLiteral("Inheriting the round breaks \u00b7 ") + duration + QStringLiteral("."); }
    static QString breakFromRoundSettings() { return QStringLiteral("Inheriting the round's break settings."); }

    // The play-time readout.
    static QString playNoDancesFallback()
    {
        // The 1:30 is plain text here and again in playFallback(). Neither follows a constant, so
        // a different fallback time means editing both.
        return QStringLiteral("No dances yet; new dances use the 1:30 fallback until the round sets a play time.");
    }
    static QString playNoDancesInherit() { return QStringLiteral("No dances yet; new dances inherit the round play time."); }
    static QString playVaries() { return QStringLiteral("Varies by dance. Heat fade only changes the ramp length."); }
    static QString playDanceWins() { return QStringLiteral("All dances resolve to this play time. Dance settings still win."); }
    static QString playFallback() { return QStringLiteral("Using the 1:30 fallback. Heat fade only changes the ramp length."); }
    static QString playInherited() { return QStringLiteral("Inherited from the round. Heat fade only changes the ramp length."); }

    // A row's break pill.
    static QString clapFor(const QString& duration) { return QStringLiteral("Clap \u00b7 ") + duration; }
    static QString clapBreaks() { return QStringLiteral("Clap breaks"); }
    // The duration comes first and must include its unit: "20 s" gives "20 s breaks".
    static QString breaksOf(const QString& duration) { return duration + QStringLiteral(" breaks"); }
    static QString noBreaks() { return QStringLiteral("No breaks"); }
    static QString fillerBreaks() { return QStringLiteral("Filler breaks"); }
    static QString silentBreaks() { return QStringLiteral("Silent breaks"); }
    // Expects a whole percentage and not a fraction: 35 gives "Filler 35%". The value is printed
    // as it comes, without limiting it to 0 to 100.
    static QString fillerAt(qint64 percent) { return QStringLiteral("Filler ") + QString::number(percent) + QStringLiteral("%"); }
    static QString customBreaks() { return QStringLiteral("Custom breaks"); }
};

} // namespace fc::l10n
