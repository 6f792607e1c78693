/*
 * Changes a playback mode one answer at a time: the apply functions split the current mode,
 * replace an answer and fold the result back. The answers allow 18 combinations but there are only
 * seven modes, so folding drops what no mode can express, and the order of its tests decides which
 * answer wins. Nothing is stored here, so the caller has to keep the last continue choice and pass
 * it in.
 */
#include "audio/rules/playback_mode_choice.h"

namespace fc::audio {

using protocol::PlaybackMode;

PlaybackModeChoice PlaybackModeChoice::copyWith(AfterEachSong newAfterEach, std::optional<bool> newShuffle,
                                                std::optional<AtQueueEnd> newAtEnd) const
{
    // An omitted shuffle or end answer keeps its present value.
    return {newAfterEach, newShuffle.value_or(shuffle), newAtEnd.value_or(atEnd)};
}

PlaybackModeChoice splitPlaybackMode(PlaybackMode mode)
{
    switch (mode) {
    case PlaybackMode::play_one: return {AfterEachSong::stop, false, AtQueueEnd::stop};
    case PlaybackMode::play_all: return {AfterEachSong::next, false, AtQueueEnd::stop};
    case PlaybackMode::play_all_repeat_last: return {AfterEachSong::next, false, AtQueueEnd::repeatLast};
    case PlaybackMode::repeat_one: return {AfterEachSong::repeatSong, false, AtQueueEnd::stop};
    case PlaybackMode::repeat_all: return {AfterEachSong::next, false, AtQueueEnd::startOver};
    case PlaybackMode::random: return {AfterEachSong::next, true, AtQueueEnd::stop};
    case PlaybackMode::repeat_random: return {AfterEachSong::next, true, AtQueueEnd::startOver};
    }
    return {};
}

PlaybackMode foldPlaybackMode(const PlaybackModeChoice& choice)
{
    if (choice.afterEach == AfterEachSong::repeatSong)
        return PlaybackMode::repeat_one;
    if (choice.afterEach == AfterEachSong::stop)
        return PlaybackMode::play_one;
    // Shuffle has two modes only, so repeatLast folds into repeat_random just as startOver does.
    if (choice.shuffle)
        return choice.atEnd == AtQueueEnd::stop ? PlaybackMode::random : PlaybackMode::repeat_random;
    switch (choice.atEnd) {
    case AtQueueEnd::stop: return PlaybackMode::play_all;
    case AtQueueEnd::startOver: return PlaybackMode::repeat_all;
    case AtQueueEnd::repeatLast: return PlaybackMode::play_all_repeat_last;
    }
    return PlaybackMode::play_all;
}

PlaybackMode applyAfterEach(PlaybackMode current, AfterEachSong afterEach,
                            const std::optional<PlaybackModeChoice>& lastContinue)
{
    const PlaybackModeChoice split = splitPlaybackMode(current);
    // Shuffle and the end answer are lost here: repeat_random with stop becomes play_one, which
    // splits back without shuffle. Returning to next therefore needs lastContinue.
    if (afterEach != AfterEachSong::next)
        return foldPlaybackMode(split.copyWith(afterEach));
    if (split.afterEach == AfterEachSong::next)
        return current;
    const PlaybackModeChoice restored = lastContinue.value_or(PlaybackModeChoice{});
    // The after-each answer is forced to next, whatever the remembered choice holds. A remembered
    // shuffle with startOver turns play_one into repeat_random.
    return foldPlaybackMode(restored.copyWith(AfterEachSong::next));
}

PlaybackMode applyShuffle(PlaybackMode current, bool shuffle)
{
    // The end answer is carried over: repeat_all with shuffle on becomes repeat_random, and
    // repeat_one becomes random because it splits with stop.
    return foldPlaybackMode(splitPlaybackMode(current).copyWith(AfterEachSong::next, shuffle));
}

PlaybackMode applyAtEnd(PlaybackMode current, AtQueueEnd atEnd)
{
    const PlaybackModeChoice split = splitPlaybackMode(current);
    // Without this test, random would fold into repeat_random.
    if (split.shuffle && atEnd == AtQueueEnd::repeatLast)
        return current;
    return foldPlaybackMode(split.copyWith(AfterEachSong::next, std::nullopt, atEnd));
}

} // namespace fc::audio
