// The playback mode as three answers: every mode splits and folds back unchanged, and each changed
// answer lands on the mode the settings sheet sends.
#include "audio/rules/playback_mode_choice.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace fc::audio {
namespace {

using protocol::PlaybackMode;

// The size of this list is what the number of different splits is compared with, so each mode
// stands here once. A mode that is not listed goes through neither the round trip nor the
// distinctness check.
constexpr PlaybackMode kModes[] = {PlaybackMode::play_one,   PlaybackMode::play_all, PlaybackMode::play_all_repeat_last,
                                   PlaybackMode::repeat_one, PlaybackMode::repeat_all, PlaybackMode::random,
                                   PlaybackMode::repeat_random};

TEST(PlaybackModeChoice, EveryModeSurvivesASplitAndAFoldAndSplitsDifferently)
{
    // Two modes that split into equal answers would collapse into one entry here, and the final
    // size would fall below the seven listed modes.
    std::unordered_set<PlaybackModeChoice> splits;
    for (const PlaybackMode mode : kModes) {
        SCOPED_TRACE(protocol::debugText(mode));
        EXPECT_EQ(foldPlaybackMode(splitPlaybackMode(mode)), mode);
        splits.insert(splitPlaybackMode(mode));
    }
    EXPECT_EQ(splits.size(), std::size(kModes));
    // Stopping or repeating the song ignores the other two answers.
    EXPECT_EQ(foldPlaybackMode({AfterEachSong::stop, true, AtQueueEnd::startOver}), PlaybackMode::play_one);
    // The shuffle and queue-end answers are set to values that would matter after "next", which
    // shows that the fold looks at the after-each answer first.
    EXPECT_EQ(foldPlaybackMode({AfterEachSong::repeatSong, true, AtQueueEnd::repeatLast}), PlaybackMode::repeat_one);
}

TEST(PlaybackModeChoice, AChangedAnswerFoldsIntoTheModeToSend)
{
    // Repeat_one says nothing about shuffle or the queue's end, so those answers have to come from
    // a remembered choice. This one folds to repeat_random once the song is followed by the next.
    const PlaybackModeChoice shuffleStartOver{AfterEachSong::next, true, AtQueueEnd::startOver};
    struct Case {
        const char* name;
        PlaybackMode result;
        PlaybackMode expected;
    };
    // The apply calls run while this table is built, and the loop below only compares. Order
    // matters between answers: turning shuffle on from play_all_repeat_last gives repeat_random,
    // while choosing repeatLast on random stays random. A remembered choice lends only its shuffle
    // and queue-end answers: {stop, no shuffle, repeatLast} becomes play_all_repeat_last, because
    // the new "next" replaces its "stop".
    const Case cases[] = {
        {"next from repeat_one restores the remembered choice",
         applyAfterEach(PlaybackMode::repeat_one, AfterEachSong::next, shuffleStartOver), PlaybackMode::repeat_random},
        {"next from repeat_one without a remembered choice",
         applyAfterEach(PlaybackMode::repeat_one, AfterEachSong::next, std::nullopt), PlaybackMode::play_all},
        {"next from a mode that already continues stays",
         applyAfterEach(PlaybackMode::repeat_all, AfterEachSong::next, PlaybackModeChoice{}), PlaybackMode::repeat_all},
        {"a remembered stop-after-each is continued", applyAfterEach(PlaybackMode::play_one, AfterEachSong::next,
                                                                     PlaybackModeChoice{AfterEachSong::stop, false, AtQueueEnd::repeatLast}),
         PlaybackMode::play_all_repeat_last},
        {"stop after each", applyAfterEach(PlaybackMode::random, AfterEachSong::stop, std::nullopt), PlaybackMode::play_one},
        {"repeat the song", applyAfterEach(PlaybackMode::play_all, AfterEachSong::repeatSong, std::nullopt), PlaybackMode::repeat_one},
        {"shuffle on from play_one", applyShuffle(PlaybackMode::play_one, true), PlaybackMode::random},
        {"shuffle on from repeat_one", applyShuffle(PlaybackMode::repeat_one, true), PlaybackMode::random},
        {"shuffle on from play_all_repeat_last", applyShuffle(PlaybackMode::play_all_repeat_last, true), PlaybackMode::repeat_random},
        {"shuffle off from repeat_random", applyShuffle(PlaybackMode::repeat_random, false), PlaybackMode::repeat_all},
        {"shuffle off from random", applyShuffle(PlaybackMode::random, false), PlaybackMode::play_all},
        {"repeat last while shuffling keeps random", applyAtEnd(PlaybackMode::random, AtQueueEnd::repeatLast), PlaybackMode::random},
        {"start over while shuffling", applyAtEnd(PlaybackMode::random, AtQueueEnd::startOver), PlaybackMode::repeat_random},
        {"start over from play_one also continues", applyAtEnd(PlaybackMode::play_one, AtQueueEnd::startOver), PlaybackMode::repeat_all},
        {"repeat last from play_all", applyAtEnd(PlaybackMode::play_all, AtQueueEnd::repeatLast), PlaybackMode::play_all_repeat_last},
        {"stop at the end from repeat_random", applyAtEnd(PlaybackMode::repeat_random, AtQueueEnd::stop), PlaybackMode::random},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed expectation does not end the loop, so one run shows each row that is wrong,
        // named by the trace.
        EXPECT_EQ(c.result, c.expected);
    }
}

TEST(PlaybackModeChoice, CopyWithKeepsTheAnswersNotGiven)
{
    const PlaybackModeChoice choice{AfterEachSong::next, true, AtQueueEnd::startOver};
    // Only the first answer is given, so shuffle and startOver have to carry over from the source.
    EXPECT_EQ(choice.copyWith(AfterEachSong::stop), (PlaybackModeChoice{AfterEachSong::stop, true, AtQueueEnd::startOver}));
    // A given false must replace the stored true, so copyWith may not treat false as "not given".
    EXPECT_EQ(choice.copyWith(AfterEachSong::next, false, AtQueueEnd::repeatLast),
              (PlaybackModeChoice{AfterEachSong::next, false, AtQueueEnd::repeatLast}));
}

} // namespace
} // namespace fc::audio
