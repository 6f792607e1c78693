/*
 * Detects stalled playback by comparing each observed position with a base position and the time
 * it was set. stallObservationOf gathers the inputs, observe passes them through its checks in a
 * fixed order (song, expectation, given up, loading, position), and strike chooses between retry
 * and skip. The state lives on between calls, so observations must come in time order from one
 * clock.
 */
#include "audio/rules/playback_watchdog.h"

namespace fc::audio {

StallAction PlaybackWatchdog::observe(bool expectProgress, bool fast, const std::optional<std::string>& key,
                                      bool loading, std::int64_t nowMs, std::int64_t positionMs)
{
    // This runs first so that a new song inherits no strike. The key is stored after reset, which
    // clears it.
    if (key != m_key) {
        reset();
        m_key = key;
    }
    if (!expectProgress) {
        m_armed = false;
        m_progressAtMs.reset();
        m_loadingSinceMs.reset();
        return StallAction::none;
    }
    // Arming again, for instance after a pause, clears the strikes and the give-up flag even for
    // the same song.
    if (!m_armed) {
        m_armed = true;
        m_strikes = 0;
        m_gaveUp = false;
        m_progressAtMs.reset();
    }
    if (m_gaveUp)
        return StallAction::none;

    if (loading) {
        // Loading is judged by how long it lasts, not by the position.
        m_progressAtMs.reset();
        if (!m_loadingSinceMs)
            m_loadingSinceMs = nowMs;
        if (nowMs - *m_loadingSinceMs >= m_settings.loadingStallMs.count()) {
            // The loading window starts over, so with the default settings an unbroken load is
            // retried after 45 s and skipped after 90 s.
            m_loadingSinceMs = nowMs;
            return strike(positionMs, nowMs);
        }
        return StallAction::none;
    }

    m_loadingSinceMs.reset();
    // With a base of 10000 ms, a position below 8500 is a seek back, 8500 to 10250 is no progress,
    // and 10251 is progress.
    if (m_progressAtMs && positionMs >= m_baseMs - kSeekBackMs) {
        if (positionMs <= m_baseMs + kProgressMs) {
            const Millis window = fast ? m_settings.fastStallMs : m_settings.stallMs;
            if (nowMs - *m_progressAtMs < window.count())
                return StallAction::none;
            return strike(positionMs, nowMs);
        }
        m_baseMs = positionMs;
        m_progressAtMs = nowMs;
        // Progress wipes the strike, so a later stall of the same song earns a retry again.
        m_strikes = 0;
        return StallAction::none;
    }
    // The first look at this run, or the position went back (a seek): measure from here.
    m_baseMs = positionMs;
    m_progressAtMs = nowMs;
    return StallAction::none;
}

void PlaybackWatchdog::reset()
{
    m_key.reset();
    m_armed = false;
    m_baseMs = -1;
    m_progressAtMs.reset();
    m_loadingSinceMs.reset();
    m_strikes = 0;
    m_gaveUp = false;
}

StallAction PlaybackWatchdog::strike(std::int64_t positionMs, std::int64_t nowMs)
{
    // A strike already counted means the reload did not help.
    if (m_strikes > 0) {
        m_gaveUp = true;
        return StallAction::skip;
    }
    // The reloaded song gets a whole window again.
    m_strikes = 1;
    m_baseMs = positionMs;
    m_progressAtMs = nowMs;
    return StallAction::retry;
}

std::optional<std::string> watchKeyOf(const protocol::QueueItem* item)
{
    if (!item)
        return std::nullopt;
    // The song's id is part of the key so that an item given another song is watched afresh;
    // without a song the key ends in "|".
    return item->id() + "|" + (item->track() ? item->track()->id() : std::string());
}

StallObservation stallObservationOf(const PlayerState& state, const StallContext& context)
{
    const protocol::QueueItem* item = state.item().get();
    const PlaybackSupport support = state.support();
    const bool watchable = support == PlaybackSupport::uploaded || support == PlaybackSupport::youtubeRemote
        || support == PlaybackSupport::appleMusicRemote;
    // Until the loaded id matches, the player does not yet hold this item and its lack of movement
    // says nothing about it.
    const bool expect = context.isMaster && context.playIntent && context.roomPlaying && item && watchable
        && !context.itemEnded && context.loadedItemId == item->id();
    const bool fast = context.loadFailed
        || (support == PlaybackSupport::youtubeRemote && !state.loading() && context.videoErrorWhileStopped);
    return {expect, fast, watchKeyOf(item)};
}

} // namespace fc::audio
