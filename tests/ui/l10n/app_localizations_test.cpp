// The catalogue's texts with parameters: every counted text at 0, 1, 2, 3 and 1000 (plain digits,
// the zero and two forms only where the text has them), the chosen texts by word and by qualified
// enumeration value, the exact special characters, and the English-only loader.
#include "l10n/app_localizations.h"
#include "l10n/message_format.h"

#include <gtest/gtest.h>

#include <functional>

using fc::l10n::AppLocalizations;
using L = fc::l10n::AppLocalizations;

namespace {

// One text and its exact result for five counts. The key does not reach the text; it only names
// the case when a check fails.
struct Counted {
    const char* key;
    // A function object, so that texts with a count alone can be listed directly and those with
    // more parameters through a lambda that fixes the others.
    std::function<QString(qint64)> text;
    const char* at0;
    const char* at1;
    const char* at2;
    const char* at3;
    const char* at1000;
};

// u8 literals hold the catalogue's characters as they must appear, independent of the code's escapes.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(AppLocalizationsTest, CountedTextsTakeTheirFormsAndPlainDigits)
{
    // The five counts tell the forms apart. At 0 some texts have a form of their own, such as
    // "Empty" or "Off", and the rest use the general one, as in "0 songs". The two member headings
    // differ here: one drops the number at 0, the other shows "(0)". At 2 only the weight has its
    // own word, "Twice", and 3 is back to the general form. At 1000 a separator would show. In the
    // any-song text the count is not printed at all: it only chooses between "has" and "have".
    const std::vector<Counted> cases = {
        {"libraryFolderSongs", L::libraryFolderSongs, "Empty", "1 song", "2 songs", "3 songs", "1000 songs"},
        {"librarySortIntoDances", L::librarySortIntoDances, "Sort 0 songs into dance folders", "Sort 1 song into its dance folder",
         "Sort 2 songs into dance folders", "Sort 3 songs into dance folders", "Sort 1000 songs into dance folders"},
        {"librarySortMove", L::librarySortMove, "Move", "Move 1 song", "Move 2 songs", "Move 3 songs", "Move 1000 songs"},
        {"lobbyLiveRooms", L::lobbyLiveRooms, "0 live", "1 live", "2 live", "3 live", "1000 live"},
        {"plansHeatSummary", L::plansHeatSummary, "Heat · 0 rounds", "Heat · 1 round", "Heat · 2 rounds", "Heat · 3 rounds", "Heat · 1000 rounds"},
        {"plansSocialSummary", L::plansSocialSummary, "Social · 0 dances · keeps going", "Social · 1 dance · keeps going",
         "Social · 2 dances · keeps going", "Social · 3 dances · keeps going", "Social · 1000 dances · keeps going"},
        {"presetMatchUnmatched", L::presetMatchUnmatched, "0 dances have no folder and will play any song.",
         "1 dance has no folder and will play any song.", "2 dances have no folder and will play any song.",
         "3 dances have no folder and will play any song.", "1000 dances have no folder and will play any song."},
        {"queueBreakBeepsHint", L::queueBreakBeepsHint, "Off", "1 beep before the next song", "2 beeps before the next song",
         "3 beeps before the next song", "1000 beeps before the next song"},
        {"queueFillerRoomVolume", L::queueFillerRoomVolume, "Use the room's volume (0%)", "Use the room's volume (1%)",
         "Use the room's volume (2%)", "Use the room's volume (3%)", "Use the room's volume (1000%)"},
        {"queueRemoveGroupDances", L::queueRemoveGroupDances, "0 dances will be taken out of the queue.",
         "1 dance will be taken out of the queue.", "2 dances will be taken out of the queue.",
         "3 dances will be taken out of the queue.", "1000 dances will be taken out of the queue."},
        {"queueRemoveGroupSongs", L::queueRemoveGroupSongs, "0 songs will be taken out of the queue.",
         "1 song will be taken out of the queue.", "2 songs will be taken out of the queue.",
         "3 songs will be taken out of the queue.", "1000 songs will be taken out of the queue."},
        {"queueStartMusicUploading", L::queueStartMusicUploading, "Uploading 0 songs…", "Uploading 1 song…", "Uploading 2 songs…",
         "Uploading 3 songs…", "Uploading 1000 songs…"},
        {"roomMemberCount", L::roomMemberCount, "0 members", "1 member", "2 members", "3 members", "1000 members"},
        {"roomMembersWithCount", L::roomMembersWithCount, "Members", "Members (1)", "Members (2)", "Members (3)", "Members (1000)"},
        {"roomPresenceLabel", L::roomPresenceLabel, "Members (0)", "Members (1)", "Members (2)", "Members (3)", "Members (1000)"},
        {"roomSplitterValue", L::roomSplitterValue, "0%", "1%", "2%", "3%", "1000%"},
        {"roundDanceSongs", L::roundDanceSongs, "0 songs", "1 song", "2 songs", "3 songs", "1000 songs"},
        {"roundSettingsSummary", [](qint64 n) { return L::roundSettingsSummary(n, QStringLiteral("2:05")); }, "0 dances · 2:05",
         "1 dance · 2:05", "2 dances · 2:05", "3 dances · 2:05", "1000 dances · 2:05"},
        {"socialDanceWeight", L::socialDanceWeight, "0× per rotation", "Once per rotation", "Twice per rotation", "3× per rotation",
         "1000× per rotation"},
        {"socialSummaryFullSongs", L::socialSummaryFullSongs, "0 dances · full songs", "1 dance · full songs", "2 dances · full songs",
         "3 dances · full songs", "1000 dances · full songs"},
        {"voiceConfidence", L::voiceConfidence, "0% confident", "1% confident", "2% confident", "3% confident", "1000% confident"},
        {"plansRoundSummaryEach", [](qint64 n) { return L::plansRoundSummaryEach(n, QStringLiteral("2:30")); },
         "0 dances · 2:30 each", "1 dance · 2:30 each", "2 dances · 2:30 each", "3 dances · 2:30 each", "1000 dances · 2:30 each"},
        {"plansRoundSummaryTotal", [](qint64 n) { return L::plansRoundSummaryTotal(n, QStringLiteral("12:00")); },
         "0 dances · 12:00 total", "1 dance · 12:00 total", "2 dances · 12:00 total", "3 dances · 12:00 total", "1000 dances · 12:00 total"},
        {"socialSummaryPlayFor", [](qint64 n) { return L::socialSummaryPlayFor(n, QStringLiteral("1:30")); },
         "0 dances · play for 1:30", "1 dance · play for 1:30", "2 dances · play for 1:30", "3 dances · play for 1:30",
         "1000 dances · play for 1:30"},
        {"roundAnySongConfirmBody", [](qint64 n) { return L::roundAnySongConfirmBody(QStringLiteral("Waltz"), n); },
         "Waltz have no dance folder, so they play a random song from your whole library.",
         "Waltz has no dance folder, so it plays a random song from your whole library.",
         "Waltz have no dance folder, so they play a random song from your whole library.",
         "Waltz have no dance folder, so they play a random song from your whole library.",
         "Waltz have no dance folder, so they play a random song from your whole library."},
        {"nowPlanPosition", [](qint64 n) { return L::nowPlanPosition(n, 1000); }, "0 of 1000", "1 of 1000", "2 of 1000", "3 of 1000",
         "1000 of 1000"},
        {"librarySortPartial", [](qint64 n) { return L::librarySortPartial(n, 1000, QStringLiteral("offline")); },
         "Moved 0 of 1000 songs — offline", "Moved 1 of 1000 songs — offline", "Moved 2 of 1000 songs — offline",
         "Moved 3 of 1000 songs — offline", "Moved 1000 of 1000 songs — offline"},
    };
    for (const Counted& c : cases) {
        // All cases run through the same checks, so without the key a failure would not tell which
        // text is wrong.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.text(0), q(c.at0));
        EXPECT_EQ(c.text(1), q(c.at1));
        EXPECT_EQ(c.text(2), q(c.at2));
        EXPECT_EQ(c.text(3), q(c.at3));
        EXPECT_EQ(c.text(1000), q(c.at1000));
    }
    // Negative counts take the other form with a leading minus and no grouping anywhere.
    EXPECT_EQ(L::roomMemberCount(-1), q("-1 members"));
    // Long enough for two separators, so grouping by any locale would show up here even if it
    // spared numbers of four digits.
    EXPECT_EQ(L::roomMemberCount(1234567), q("1234567 members"));
}

TEST(AppLocalizationsTest, ChosenTextsSelectByWordOrQualifiedValueElseOther)
{
    // The word for the device is needed in two cases: in lower case within a sentence, and with a
    // capital where it opens one.
    struct Case {
        const char* kind;
        const char* title;
        const char* body;
        const char* fromHere;
    };
    // The part after the last dot chooses the text, so both "DeviceKind.tablet" and "a.b.phone"
    // find their form. "phone." has nothing after its dot and "Phone" differs in case, so both
    // take the general form, the computer. An unknown kind therefore still gives a complete
    // sentence instead of an error.
    const Case cases[] = {
        {"phone", "Move audio to this phone?", "this phone", "This phone"},
        {"tablet", "Move audio to this tablet?", "this tablet", "This tablet"},
        {"desktop", "Move audio to this computer?", "this computer", "This computer"},
        {"DeviceKind.tablet", "Move audio to this tablet?", "this tablet", "This tablet"},
        {"a.b.phone", "Move audio to this phone?", "this phone", "This phone"},
        {"phone.", "Move audio to this computer?", "this computer", "This computer"},
        {"", "Move audio to this computer?", "this computer", "This computer"},
        {"Phone", "Move audio to this computer?", "this computer", "This computer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString kind = q(c.kind);
        // The same kind goes through three texts, because each chooses its own wording and could
        // go wrong on its own.
        EXPECT_EQ(L::handoffConfirmTitle(kind), q(c.title));
        EXPECT_EQ(L::handoffConfirmBody(QStringLiteral("Studio Mac"), kind),
                  q("The speakers on Studio Mac will stop, and the music will play from ") + q(c.body) + q(" instead."));
        EXPECT_EQ(L::handoffConfirmBodyFromHere(kind, QStringLiteral("Ana's iPad")),
                  q(c.fromHere) + q(" will stop playing, and the music will play from Ana's iPad instead."));
    }
    EXPECT_EQ(L::lobbyGreeting(QStringLiteral("morning"), QStringLiteral("Ana")), q("Good morning, Ana"));
    EXPECT_EQ(L::lobbyGreeting(QStringLiteral("afternoon"), QStringLiteral("Ana")), q("Good afternoon, Ana"));
    // "night" has no form of its own and falls to the general one, which reads "evening". Only the
    // two other parts of the day are matched by word.
    EXPECT_EQ(L::lobbyGreeting(QStringLiteral("night"), QStringLiteral("Ana")), q("Good evening, Ana"));
    EXPECT_EQ(L::lobbyGreeting(QStringLiteral("PartOfDay.afternoon"), QStringLiteral("Ana")), q("Good afternoon, Ana"));
}

TEST(AppLocalizationsTest, TextsKeepSpecialCharactersAndInsertParametersUnchanged)
{
    // Parameters that look like message syntax, quotes or markup go in as they stand.
    const QString odd = QStringLiteral("{x} '#' <b>");
    // The name holds a placeholder, a number sign in quotes and a tag. It must be inserted after
    // the message has been taken apart; inserting it first would have its braces read as a
    // parameter.
    EXPECT_EQ(L::danceKeepPlayingName(odd), odd + q(" · keep playing"));
    // The curly quotes and the long dash belong to the message, not to the name, so a caller
    // passes the bare name.
    EXPECT_EQ(L::danceKeepPlayingBlocked(QStringLiteral("Friday")), q("“Friday” is already running — stop it first."));
    EXPECT_EQ(L::audioReconnectingTo(QStringLiteral("Hall")), q("Reconnecting to Hall…"));
    EXPECT_EQ(L::socialReplaceTitle(QStringLiteral("A"), QStringLiteral("B")), q("Stop “A” and start “B”?"));
    // Both parameters arrive as finished text. The unit of the second one, "s", is part of the
    // message, so the caller gives the bare number.
    EXPECT_EQ(L::queueSongOwnLength(QStringLiteral("2:00"), QStringLiteral("5")),
              q("This song's own length. The room's: plays for 2:00, then fades over 5 s."));
    // The full stops between the parts come from the message. A part that brought its own would
    // end up with two.
    EXPECT_EQ(L::queueSettingsBarSemantics(QStringLiteral("Play all"), QStringLiteral("Songs play 2:00"), QStringLiteral("New breaks 0:10")),
              q("Playback settings: Play all. Songs play 2:00. New breaks 0:10."));
    EXPECT_EQ(L::roomStatusPlayingOn(QStringLiteral("Hall")), q("Playing on Hall · you control playback"));
    EXPECT_EQ(L::voiceToolFailed(QStringLiteral("Queue"), QStringLiteral("offline")), q("Queue — offline"));
    EXPECT_EQ(L::appVersionLabel(QStringLiteral("1.2.3")), q("Floorcast 1.2.3"));
    // A missing name is inserted as nothing and the sentence is not trimmed, so its leading space
    // stays. A caller that may lack a name has to supply a substitute itself.
    EXPECT_EQ(L::errorMasterReconnecting(QString()), q(" is reconnecting — try again in a moment."));

    // Handed on as plain function values.
    QString (*name)(const QString&) = &AppLocalizations::danceKeepPlayingName;
    // Taking the address needs a static function with exactly this signature. A changed parameter
    // type or an added default argument would break such uses at compile time, although ordinary
    // calls might still build.
    QString (*songs)(qint64) = &AppLocalizations::queueRemoveGroupSongs;
    EXPECT_EQ(name(QStringLiteral("Waltz")), q("Waltz · keep playing"));
    EXPECT_EQ(songs(2), q("2 songs will be taken out of the queue."));
}

TEST(AppLocalizationsTest, NamesGoInAsDirectionalRunsOfTheirOwnAndAsTheirHeads)
{
    // Unicode's invisible direction controls: fsi opens an isolate that takes its direction from
    // its first strong letter, rli opens one from right to left, and pdi closes the innermost open
    // isolate. rlo forces the text after it to run from right to left.
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E)), rli(QChar(0x2067));
    // A value that has been wrapped before it reaches the text, to show that it is not wrapped a
    // second time.
    const QString isolated120 = fsi + q("120 BPM") + pdi;
    // A name is wrapped when it could disturb the order of the sentence around it. A pdi without
    // an opener of its own would close the wrapper early and let the override after it reach the
    // rest of the sentence, so it is dropped. An isolate left open would use up the wrapper's pdi,
    // so it first gets one of its own: hence two at the end. An override needs no closing mark,
    // because the end of the isolate ends it too. Balanced isolates among plain text need nothing
    // more.
    const struct {
        const char* what;
        QString name, expected;
    } cases[] = {
        {"plain text stays as it is", q("<b>Ana</b> & co"), q("<b>Ana</b> & co")},
        {"right-to-left letters", q("\u05E9\u05DC\u05D5\u05DD"), fsi + q("\u05E9\u05DC\u05D5\u05DD") + pdi},
        {"Arabic digits", q("\u0661\u0662"), fsi + q("\u0661\u0662") + pdi},
        {"an override", rlo + q("evil"), fsi + rlo + q("evil") + pdi},
        {"a closing isolate of its own is left out", q("a") + pdi + rlo + q("b"), fsi + q("a") + rlo + q("b") + pdi},
        {"an isolate left open is closed", q("x") + rli + q("y"), fsi + q("x") + rli + q("y") + pdi + pdi},
        {"an isolated value stays as it is", isolated120, isolated120},
        {"closed isolates among plain text stay", q("1 song · ") + isolated120, q("1 song · ") + isolated120},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fc::l10n::isolatedRun(c.name), c.expected) << c.what;
        // The same name through a whole text shows that the text does the wrapping itself, so
        // callers hand over raw names.
        EXPECT_EQ(L::danceChipSemantics(c.name), q("Play a ") + c.expected + q(" next")) << c.what;
    }

    // A name of any length makes a sentence of its head: whole characters, then an ellipsis.
    const QString family = q("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QString longName;
    for (int i = 0; i < 2000; ++i)
        longName += family;
    // The name is 2000 × 8 = 16000 code units long, and the sentence must shorten it without the
    // caller's help.
    const QString sentence = L::danceChipSemantics(longName);
    // A whole family stands directly before the ellipsis, so the cut fell between characters. No
    // closing isolate is between them either: emoji and joiners alone do not cause a wrapping.
    EXPECT_TRUE(sentence.endsWith(family + QChar(0x2026) + q(" next")));
    // At most the limit's characters, looked for in a head of a few code units each.
    const qsizetype name = sentence.size() - q("Play a ").size() - 1 - q(" next").size();
    EXPECT_EQ(name % family.size(), 0) << "whole characters";
    // Counts characters as a reader sees them, hence the division by the family's 8 code units.
    EXPECT_LE(name / family.size(), fc::l10n::kTextHeadLimit);
    // The second bound is in code units, four for each character allowed. With 8 to a family it is
    // the tighter one here, leaving at most half the limit's number of families. It keeps the work
    // small for characters built from many code points.
    EXPECT_LE(name, 4 * fc::l10n::kTextHeadLimit);
    // A text within the limit comes back as it is, without an ellipsis.
    EXPECT_EQ(fc::l10n::textHead(q("short")), q("short"));
}

TEST(AppLocalizationsTest, LoaderSupportsEnglishOnly)
{
    using fc::l10n::AppLocalizationsDelegate;
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("en"))));
    // The language alone decides; the territory may be any, as the British and American locales
    // show.
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("en_GB"))));
    EXPECT_TRUE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("en_US"))));
    EXPECT_FALSE(AppLocalizationsDelegate::isSupported(QLocale(QStringLiteral("de_DE"))));
    // The texts are fixed, so replacing one delegate by another gives no reason to load them
    // again.
    EXPECT_FALSE(AppLocalizationsDelegate::shouldReload(AppLocalizationsDelegate{}));
    // The result carries the name of the catalogue that was loaded, "en", and not that of the
    // locale asked for.
    EXPECT_EQ(AppLocalizationsDelegate::load(QLocale(QStringLiteral("en_AU"))).localeName(), q("en"));
    try {
        // Looking up a locale that is not supported throws instead of falling back to English, so
        // a caller has to ask isSupported() first or catch the exception.
        fc::l10n::lookupAppLocalizations(QLocale(QStringLiteral("fr_FR")));
        // Reached only when nothing was thrown; without it the test would pass although the check
        // in the handler had not run.
        FAIL() << "French loaded";
    } catch (const std::invalid_argument& error) {
        // Only the opening of the message is compared, up to the quoted name of the locale, so the
        // advice that follows can be reworded freely.
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(q("AppLocalizations.delegate failed to load unsupported locale \"fr_FR\". ")));
    }
}

} // namespace
