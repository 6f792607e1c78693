/*
 * Turns player state, queue items and service availability into plain values for the now-playing
 * widgets to draw. Scrub data starts in scrubRowInputsOf, which takes a snapshot of the player;
 * the clocks, the slider fraction, the skip target and the drag reducer all work from that
 * snapshot plus an optional drag fraction. Nothing here keeps state between calls: the caller
 * holds the drag, passes it in and stores the one that comes back. The status and break helpers
 * likewise choose their texts from their arguments alone.
 */
#include "screens/nowplaying/readout_rules.h"

#include "audio/rules/playback_readouts.h"
#include "l10n/app_localizations.h"
#include "services/rest/api_client.h"
#include "services/waveform_peaks.h"
#include "util/library/bidi.h"
#include "util/room/member_labels.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using audio::PlaybackSupport;
using audio::PlayerState;
using l10n::AppLocalizations;

namespace {

std::optional<QString> trimmedText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = QString::fromStdString(*text).trimmed();
    // Blank text counts as missing, so a label of spaces lets playbackDance go on to its next
    // candidate.
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

const protocol::QueueItemSpacer* spacerOf(const protocol::QueueItem* item)
{
    // The raw pointer owns nothing, so use it only while the item is alive.
    return item ? item->spacer().get() : nullptr;
}

} // namespace

// ---- scrub row ----------------------------------------------------------------------------------

QString barClockText(Millis duration)
{
    return audio::formatClock(duration);
}

ScrubRowInputs scrubRowInputsOf(const PlayerState& state, const QString& serverUrl)
{
    ScrubRowInputs in;
    in.position = state.position();
    const protocol::QueueItem* item = state.item().get();
    const protocol::Track* track = item ? item->track().get() : nullptr;
    if (state.duration()) {
        in.duration = *state.duration();
    } else if (track && track->durationMs()) {
        in.duration = Millis(*track->durationMs());
    } else if (const auto* spacer = spacerOf(item)) {
        in.duration = Millis(spacer->durationMs());
    }
    // A negative length from any of the three sources becomes 0, which also disables the row on
    // the next line.
    in.duration = std::max(in.duration, Millis(0));
    in.enabled = state.canControlTransport() && in.duration.count() > 0;
    // The cast of a null track is null, so a missing item, a break without a track and any other
    // kind of song all end with scrubs false and no peaks address.
    const auto* upload = dynamic_cast<const protocol::UploadTrack*>(track);
    in.scrubs = upload != nullptr;
    if (item)
        in.itemId = item->id();
    if (upload && !serverUrl.isEmpty())
        in.peaksUrl = waveformPeaksAddress(wsUrlToHttpBase(serverUrl), QString::fromStdString(upload->blobSha()));
    return in;
}

Millis fractionOf(double fraction, Millis duration)
{
    // 0.25 of 180,000 ms gives 45,000 ms. The fraction is not held to 0..1 here; reduceScrubDrag
    // clamps it beforehand.
    return Millis(std::llround(fraction * double(duration.count())));
}

Millis shownScrubPosition(const ScrubRowInputs& in, std::optional<double> drag)
{
    // This test comes before the drag, so a leftover drag still reads as 0 on a disabled row.
    if (!in.enabled)
        return Millis(0);
    return drag ? fractionOf(*drag, in.duration) : in.position;
}

double scrubValue(const ScrubRowInputs& in, std::optional<double> drag)
{
    if (drag)
        return *drag;
    // Guards the division: without a length the thumb stands at the start instead of at NaN or
    // infinity.
    if (in.duration.count() == 0)
        return 0;
    return std::clamp(double(in.position.count()) / double(in.duration.count()), 0.0, 1.0);
}

std::optional<Millis> skipTarget(const ScrubRowInputs& in, int seconds)
{
    // scrubRowInputsOf already ties enabled to a positive length, but inputs built elsewhere need
    // not, and the clamp below needs bounds in order.
    if (!in.enabled || in.duration.count() <= 0)
        return std::nullopt;
    // The seconds are widened to 64 bits before multiplying, so large values cannot overflow an
    // int. At 10,000 ms a skip of -15 gives -5,000 ms and is held at 0; at 175,000 of 180,000 ms a
    // skip of 15 stops at 180,000.
    return std::clamp(in.position + Millis(qint64(seconds) * 1000), Millis(0), in.duration);
}

ScrubClocks scrubClocksOf(const ScrubRowInputs& in, std::optional<double> drag, PlaybackClockMode mode)
{
    const Millis shown = shownScrubPosition(in, drag);
    ScrubClocks clocks;
    clocks.left = barClockText(shown);
    if (mode == PlaybackClockMode::remaining) {
        // Uses the shown position, so the time left follows the finger during a drag.
        clocks.right = audio::formatRemaining(shown, in.duration);
        clocks.rightLabel = AppLocalizations::clockTimeLeft();
    } else {
        clocks.right = barClockText(in.duration);
        clocks.rightLabel = AppLocalizations::clockSongLength();
        clocks.leftStrong = true;
    }
    return clocks;
}

ScrubDragResult reduceScrubDrag(std::optional<double> drag, const ScrubRowInputs& in, const ScrubDragEvent& event)
{
    // Starts from the current drag with nothing to send, so an event that matches no condition
    // leaves everything as it was.
    ScrubDragResult out{drag, std::nullopt, std::nullopt};
    switch (event.kind) {
    case ScrubDragEvent::Kind::dragTo:
        out.drag = std::clamp(event.fraction, 0.0, 1.0);
        // Only uploaded songs send a position while the finger moves; for others the drag is
        // merely displayed until dragEnd gives its one seek.
        if (in.scrubs)
            out.scrubTo = fractionOf(*out.drag, in.duration);
        break;
    case ScrubDragEvent::Kind::dragEnd:
        // Takes the event's own fraction and not the stored drag, so a tap with no earlier dragTo
        // still seeks. 0.5 of 180,000 ms seeks to 90,000 ms.
        out.seek = fractionOf(std::clamp(event.fraction, 0.0, 1.0), in.duration);
        out.drag.reset();
        break;
    case ScrubDragEvent::Kind::inputsChanged:
        // A drag survives position ticks, but not a new song or a row that becomes disabled, where
        // its fraction would no longer mean the place the finger chose. A new length for the same
        // item keeps it.
        if (event.previous.itemId != in.itemId || (event.previous.enabled && !in.enabled))
            out.drag.reset();
        break;
    case ScrubDragEvent::Kind::peaksArrived:
        out.drag.reset();
        break;
    }
    return out;
}

double bubbleCentreX(double inset, double fraction, double width)
{
    // With an inset of 22 and a width of 344 the travel is 300, so a fraction of 0.5 lands at 172.
    return inset + fraction * (width - 2 * inset);
}

// ---- footnotes and lines ------------------------------------------------------------------------

bool showAppleStatus(const protocol::QueueItem* item, std::optional<bool> appleMusicConfigured)
{
    const protocol::Track* track = item ? item->track().get() : nullptr;
    return dynamic_cast<const protocol::AppleMusicTrack*>(track) != nullptr && appleMusicConfigured.value_or(false);
}

std::optional<QString> playbackDance(const protocol::QueueItem& item)
{
    // Pointers let the loop visit the labels without copying them; their order here is the order
    // of preference.
    for (const auto* text : {&item.roundLabel(), &item.socialLabel(), &item.folderName()}) {
        if (auto trimmed = trimmedText(*text))
            return trimmed;
    }
    return std::nullopt;
}

std::optional<QString> playbackContext(const protocol::QueueItem* item, const std::optional<audio::PlanPlace>& place)
{
    if (!item)
        return std::nullopt;
    QStringList parts;
    auto add = [&parts](const std::optional<QString>& candidate) {
        if (!candidate)
            return;
        const QString text = candidate->trimmed();
        if (text.isEmpty())
            return;
        // The first spelling wins: "Waltz", "Finals", "WALTZ" leaves two parts.
        for (const QString& earlier : parts) {
            if (earlier.compare(text, Qt::CaseInsensitive) == 0)
                return;
        }
        parts << text;
    };
    add(playbackDance(*item));
    if (place && place->kind == audio::PlanPlaceKind::round) {
        add(place->heatName);
        // Only a missing name falls back to the general word; a name that is present but blank is
        // dropped by add.
        add(place->name.value_or(AppLocalizations::queueGroupRound()));
        if (place->position && place->count)
            add(AppLocalizations::nowPlanPosition(*place->position, *place->count));
    }
    // Isolation waits until all parts are in, so that add compares the plain texts.
    if (parts.isEmpty())
        return std::nullopt;
    // Names of dances, heats and rounds are each one directional run.
    for (QString& part : parts)
        part = isolatedRun(part);
    return parts.join(QStringLiteral(" \u00b7 "));
}

FootnoteKind statusFootnoteKind(bool hasError, bool showApple, PlaybackSupport support)
{
    // The order of the tests is the priority: an error hides both service rows, and Apple wins
    // over YouTube when both apply.
    if (hasError)
        return FootnoteKind::error;
    if (showApple)
        return FootnoteKind::apple;
    if (support == PlaybackSupport::youtubeRemote)
        return FootnoteKind::youtube;
    return FootnoteKind::none;
}

FootnoteKind phoneStatusFootnoteKind(bool hasError, bool isMaster, bool showOnMembers, bool showApple,
                                     PlaybackSupport support)
{
    if (hasError)
        return FootnoteKind::error;
    // Comes after the error test, so a member device still shows errors even when service status
    // is kept off it.
    if (!isMaster && !showOnMembers)
        return FootnoteKind::none;
    return statusFootnoteKind(false, showApple, support);
}

StatusLine youtubeStatusLine(audio::YouTubeAvailability availability)
{
    if (availability == audio::YouTubeAvailability::ready)
        return {StatusLine::Icon::checkCircle, StatusLine::Tone::accent, AppLocalizations::statusYouTubeConnected(), true};
    return {StatusLine::Icon::info, StatusLine::Tone::tertiary, AppLocalizations::statusYouTubeConnecting(), true};
}

StatusLine appleStatusLine(audio::AppleMusicAvailability availability)
{
    using audio::AppleMusicAvailability;
    switch (availability) {
    case AppleMusicAvailability::ready:
        return {StatusLine::Icon::checkCircle, StatusLine::Tone::accent, AppLocalizations::statusAppleReady(), true,
                AppLocalizations::statusAppleReopen()};
    case AppleMusicAvailability::notSubscribed:
        return {StatusLine::Icon::info, StatusLine::Tone::tertiary, AppLocalizations::statusAppleNotSubscribed(), true,
                AppLocalizations::statusAppleReopen()};
    // Both states share the sign-in row below the switch.
    case AppleMusicAvailability::needsAuthorize:
    case AppleMusicAvailability::bridgeOffline:
        break;
    }
    return {StatusLine::Icon::info, StatusLine::Tone::tertiary, AppLocalizations::statusAppleSignIn(), true,
            AppLocalizations::statusAppleOpenSignIn()};
}

std::optional<StatusLine> remoteStatusLine(const protocol::QueueItem* item, const protocol::Room* room)
{
    const protocol::Track* track = item ? item->track().get() : nullptr;
    if (!track)
        return std::nullopt;
    QString service;
    const std::string_view source = track->source();
    if (source == "spotify")
        service = AppLocalizations::sourceSpotify();
    else if (source == "youtube")
        service = AppLocalizations::sourceYouTube();
    else if (source == "appleMusic")
        service = AppLocalizations::sourceAppleMusic();
    else
        return std::nullopt;
    // Stands when the room is unknown or has no master; otherwise the first master found gives the
    // title.
    QString device = AppLocalizations::statusStudioComputer();
    if (room) {
        for (const auto& member : room->members()) {
            if (member->isMaster()) {
                device = memberTitle(*member, false);
                break;
            }
        }
    }
    return StatusLine{StatusLine::Icon::cast, StatusLine::Tone::muted, AppLocalizations::statusPlayingVia(device, service)};
}

std::optional<QString> upNextText(const audio::UpNextPreview& preview)
{
    switch (preview.kind) {
    case audio::UpNextKind::none:
        return std::nullopt;
    case audio::UpNextKind::randomPick:
        return AppLocalizations::upNextLine(preview.poolLabel ? AppLocalizations::upNextRandomPickFrom(*preview.poolLabel)
                                                              : AppLocalizations::upNextRandomPick());
    case audio::UpNextKind::items:
        break;
    }
    // The items kind does not promise a filled list, and front() on an empty one is undefined.
    if (preview.items.empty())
        return std::nullopt;
    const protocol::QueueItem& first = *preview.items.front();
    if (first.kind() == protocol::QueueItemKind::spacer)
        return AppLocalizations::upNextLine(AppLocalizations::upNextBreak());
    const protocol::Track* track = first.track().get();
    // A missing track and an empty title both read as untitled; a title made of spaces is kept as
    // it is.
    const QString title = track && !track->title().empty() ? QString::fromStdString(track->title())
                                                           : AppLocalizations::upNextUntitled();
    return AppLocalizations::upNextLine(title);
}

// ---- breaks -------------------------------------------------------------------------------------

Millis breakRemaining(const protocol::QueueItem* item, Millis position)
{
    const auto* spacer = spacerOf(item);
    // A negative stored length becomes 0, which keeps the clamp's bounds in order. 30,000 ms at
    // position 12,000 leaves 18,000, and a position past the end leaves 0.
    const Millis length(spacer ? std::max<std::int64_t>(0, spacer->durationMs()) : 0);
    return std::clamp(length - position, Millis(0), length);
}

CountdownLook countdownLookOf(const protocol::QueueItem* item, Millis position, bool clapListening)
{
    CountdownLook look;
    if (!isClapBreak(item)) {
        look.header = AppLocalizations::breakHeader();
        look.remaining = barClockText(breakRemaining(item, position));
        return look;
    }
    look.clap = true;
    look.header = clapListening ? AppLocalizations::breakListeningHeader() : AppLocalizations::breakClapHeader();
    look.prompt = clapListening ? AppLocalizations::breakClapToStart() : AppLocalizations::breakWaitingForClapEllipsis();
    look.handAccent = clapListening;
    // Relies on isClapBreak accepting only items that have a spacer, since the pointer is not
    // tested again. A missing count reads as 0 and leaves countIn empty.
    const std::int64_t beeps = spacerOf(item)->countInBeeps().value_or(0);
    if (beeps > 0)
        look.countIn = AppLocalizations::breakCountIn(beeps);
    return look;
}

CompactBreakLook compactBreakLookOf(const protocol::QueueItem* item, Millis position, bool clapListening)
{
    // clapListening matters only in this branch; a plain break shows its time left either way.
    if (isClapBreak(item))
        return {true, AppLocalizations::breakClapTitle(),
                clapListening ? AppLocalizations::breakListeningForClap() : AppLocalizations::breakWaitingForClap()};
    return {false, AppLocalizations::breakTitle(),
            AppLocalizations::breakRemaining(barClockText(breakRemaining(item, position)))};
}

QString breakNextTooltip(bool fillerActive)
{
    return fillerActive ? AppLocalizations::breakFadeToNext() : AppLocalizations::breakSkip();
}

bool flingOpensPlayer(std::optional<double> verticalVelocity)
{
    // Upward speeds are negative: -300 opens the player, while exactly -250 or a missing velocity
    // does not.
    return verticalVelocity.value_or(0) < kOpenPlayerFlingVelocity;
}

} // namespace fc::screens
