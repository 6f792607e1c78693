/*
 * Holds the playback rules that need no widget: wording for modes and lengths, which choices are
 * enabled, and the arithmetic of the song length control. playbackBarText() combines the
 * formatters into the texts of the bar. SongLengthEdit keeps a local value in front of the room's
 * value: drag() or step() sets it, commit() notes what the room held at that moment, and
 * observeRoom() drops it once the room moves on.
 */
#include "screens/queue/settings/playback_settings_rules.h"

#include "l10n/app_localizations.h"
#include "protocol/room.h"
#include "ui/components/icons.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using audio::AfterEachSong;
using audio::AtQueueEnd;
using protocol::PlaybackMode;
using Text = l10n::AppLocalizations;

namespace {

// The summary is stored as a function, so the text is looked up at each call and the table itself
// can be constexpr.
struct ModeRow {
    PlaybackMode mode;
    QString (*summary)();
    char16_t icon;
};

// One row per mode: its summary and its glyph. The icon font has no outlined style, so the
// outlined variants of the bar use the regular glyph.
constexpr ModeRow kModes[] = {
    {PlaybackMode::play_one, &Text::playbackModePlayOne, ui::icons::kLooksOne},
    {PlaybackMode::play_all, &Text::playbackModePlayAll, ui::icons::kPlaylistPlay},
    {PlaybackMode::play_all_repeat_last, &Text::playbackModePlayAllRepeatLast, ui::icons::kPlaylistPlay},
    {PlaybackMode::repeat_one, &Text::playbackModeRepeatOne, ui::icons::kRepeatOne},
    {PlaybackMode::repeat_all, &Text::playbackModeRepeatAll, ui::icons::kRepeat},
    {PlaybackMode::random, &Text::playbackModeRandom, ui::icons::kShuffle},
    {PlaybackMode::repeat_random, &Text::playbackModeRepeatRandom, ui::icons::kShuffleOn},
};

const ModeRow& rowOf(PlaybackMode mode)
{
    for (const ModeRow& row : kModes)
        if (row.mode == mode)
            return row;
    // A mode without a row is treated as play_all, which is picked by position, so reordering the
    // table changes this fallback.
    return kModes[1];
}

} // namespace

// Part seconds are cut off and minutes are not split into hours: 125000 gives "2:05", 59999 gives
// "0:59" and 3600000 gives "60:00". Negative input gives "0:00".
QString formatMSS(std::int64_t ms)
{
    const std::int64_t seconds = std::max<std::int64_t>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString modeSummary(PlaybackMode mode) { return rowOf(mode).summary(); }

char16_t modeIcon(PlaybackMode mode) { return rowOf(mode).icon; }

QString songLengthSummary(const protocol::QueueDefaults& defaults)
{
    // With no fade duration the start position has no effect on the text, and songs count as
    // played in full.
    if (defaults.fadeDurationMs() < 1)
        return Text::playbackFullSongs();
    return Text::queueSongsPlayFor(formatMSS(defaults.fadeStartAtMs()));
}

QString PlaybackBarText::accessibleName() const { return Text::queueSettingsBarSemantics(mode, songs, breaks); }

PlaybackBarText playbackBarText(const protocol::Room& room)
{
    PlaybackBarText text;
    text.icon = modeIcon(room.playbackMode());
    text.mode = modeSummary(room.playbackMode());
    const protocol::Ptr<protocol::QueueDefaults>& defaults = room.queueDefaults();
    // A room without defaults reads as full songs and, below, as breaks of 0:00.
    text.songs = defaults ? songLengthSummary(*defaults) : Text::playbackFullSongs();
    text.breaks = Text::queueBreaksShort(formatMSS(defaults ? defaults->defaultSpacerMs() : 0));
    return text;
}

// The end choices need a mode that continues to the next song. Repeating the last song is also
// ruled out under shuffle.
bool PlaybackChoiceView::atEndEnabled(AtQueueEnd end) const
{
    return continues && !(end == AtQueueEnd::repeatLast && choice.shuffle);
}

PlaybackChoiceView playbackChoiceView(PlaybackMode mode)
{
    PlaybackChoiceView view;
    view.choice = audio::splitPlaybackMode(mode);
    view.continues = view.choice.afterEach == AfterEachSong::next;
    // Shuffle shows as off when playback does not continue, even if the split mode has its flag
    // set.
    view.shuffleOn = view.continues && view.choice.shuffle;
    view.shuffleEnabled = view.continues;
    // At most one note applies, and not continuing takes precedence over shuffle. Otherwise the
    // note stays empty.
    if (!view.continues)
        view.note = Text::playbackNoteNotContinuing();
    else if (view.choice.shuffle)
        view.note = Text::playbackNoteShuffleNoRepeatLast();
    return view;
}

// Moves to the neighbouring mark and never stays between two. From 2.4 steps, up gives 3 and down
// gives 2; from exactly 2, up gives 3 and down gives 1. The result is then held between 0 and the
// maximum.
double stepSongLength(double seconds, int direction)
{
    const double marks = seconds / kSongLengthStepSec;
    const double next = direction < 0 ? (std::ceil(marks) - 1) * kSongLengthStepSec : (std::floor(marks) + 1) * kSongLengthStepSec;
    return std::clamp(next, 0.0, kSongLengthMaxSec);
}

double shownFadeSeconds(std::optional<double> localSeconds, std::int64_t roomFadeMs)
{
    // The limits apply to a local value and the room's alike: a room fade of 0 ms shows as 0.5 and
    // one of 20000 ms as 15.
    return std::clamp(localSeconds.value_or(double(roomFadeMs) / 1000.0), 0.5, 15.0);
}

// After a commit at 60000 the local value stays while the room still reports 60000, which avoids a
// jump back to the old length. Any other value ends the edit, and shown() follows the room again.
// Without a commit there is no base, so room changes do not disturb the edit.
void SongLengthEdit::observeRoom(std::int64_t roomFadeStartAtMs)
{
    if (m_base && *m_base != roomFadeStartAtMs) {
        m_base.reset();
        m_local.reset();
    }
}

double SongLengthEdit::shown(std::int64_t roomFadeStartAtMs) const { return m_local.value_or(double(roomFadeStartAtMs) / 1000.0); }

void SongLengthEdit::drag(double seconds)
{
    // Forgetting the base keeps the room's answer to an earlier commit from wiping out the drag in
    // progress.
    m_base.reset();
    m_local = seconds;
}

void SongLengthEdit::step(int direction, std::int64_t roomFadeStartAtMs)
{
    // Starts from the shown value, so quick repeated steps add up before the room has answered.
    m_local = stepSongLength(shown(roomFadeStartAtMs), direction);
}

// Returns the milliseconds to send, or nothing if there was no edit. The local value is kept so
// that it stays visible until observeRoom() sees the room change.
std::optional<std::int64_t> SongLengthEdit::commit(std::int64_t roomFadeStartAtMs)
{
    if (!m_local)
        return std::nullopt;
    m_base = roomFadeStartAtMs;
    return std::llround(*m_local * 1000.0);
}

void SongLengthEdit::abandon()
{
    m_local.reset();
    m_base.reset();
}

} // namespace fc::screens
