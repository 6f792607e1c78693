// The live playback messages: relayed playback state, relayed commands and the two bridge reports.
#include "protocol/protocol.h"

#include <gtest/gtest.h>

#include <string>

using namespace fc::protocol;

namespace {

// Goes through the base class reader, which picks the message class from the type key, so these
// tests cover that dispatch as well as the fields. Bad input throws a DecodeError.
Ptr<ServerToClientMessage> read(const std::string& text)
{
    return ServerToClientMessage::fromJson(field::parse(text));
}

} // namespace

TEST(PlaybackRelay, EveryKindRoundTripsToTheSameText)
{
    struct Case {
        ServerMessageKind kind;
        const char* text;
    };
    // Full and minimal forms stand side by side for the room and YouTube states. False and 0 must
    // survive, as in stalled false and positionMs 0, because only an absent key is left out.
    const Case cases[] = {
        {ServerMessageKind::roomPlaybackState,
         R"({"type":"room_playback_state","roomId":"r1","playing":true,"positionMs":1500,"durationMs":200000,"updatedAt":99,)"
         R"("error":"boom","stalled":false,"degraded":"apple_fallback_youtube","loading":true,"itemId":"q1"})"},
        {ServerMessageKind::roomPlaybackState, R"({"type":"room_playback_state","roomId":"r1","playing":false,"positionMs":0,"updatedAt":1})"},
        {ServerMessageKind::playbackCommand, R"({"type":"playback_command","kind":"seek","positionMs":30000})"},
        {ServerMessageKind::playbackCommand, R"({"type":"playback_command","kind":"next"})"},
        {ServerMessageKind::youTubeBridgeState,
         R"({"type":"youtube_bridge_state","online":true,"deviceId":"d1","playing":true,"buffering":false,"positionMs":10,)"
         R"("durationMs":240000,"videoId":"v1","trackName":"T","artistName":"A","errorCode":150,"updatedAt":5})"},
        {ServerMessageKind::youTubeBridgeState, R"({"type":"youtube_bridge_state","online":false,"updatedAt":5})"},
        {ServerMessageKind::appleMusicBridgeState,
         R"({"type":"apple_music_bridge_state","online":true,"deviceId":"d1","authorized":true,"subscribed":false,"playing":false,)"
         R"("positionMs":0,"durationMs":1,"songId":"123","trackName":"T","artistName":"A","errorMessage":"No subscription","updatedAt":6})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto message = read(c.text);
        EXPECT_EQ(message->messageKind(), c.kind);
        const std::string written = field::dump(message->toJson());
        EXPECT_EQ(written, c.text);
        // The check above does not stop the test when it fails, so this one still tells whether
        // the written text is at least stable when read again.
        EXPECT_EQ(field::dump(read(written)->toJson()), written);
    }
}

TEST(PlaybackRelay, AbsentKeysStayEmpty)
{
    const auto state = read(R"({"type":"room_playback_state","roomId":"r1","playing":true,"positionMs":5,"updatedAt":1,"itemId":null})");
    const auto* s = state->as<RoomPlaybackState>();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->playing());
    EXPECT_EQ(s->positionMs(), 5);
    // An optional counts as true when it holds a value, even false or 0, so one stray value among
    // the six makes the whole condition true. Here itemId was null in the input and the other five
    // were missing.
    EXPECT_FALSE(s->durationMs() || s->error() || s->stalled() || s->degraded() || s->loading() || s->itemId());

    // The reader does not tie positionMs to the kind: a seek without a position is accepted, and
    // code that handles it must allow for that.
    const auto seek = read(R"({"type":"playback_command","kind":"seek"})");
    ASSERT_NE(seek->as<PlaybackCommand>(), nullptr);
    EXPECT_EQ(seek->as<PlaybackCommand>()->kind(), PlaybackCommandKind::seek);
    EXPECT_FALSE(seek->as<PlaybackCommand>()->positionMs().has_value());

    const auto apple = read(R"({"type":"apple_music_bridge_state","online":true,"updatedAt":3})");
    const auto* a = apple->as<AppleMusicBridgeState>();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->online());
    // Asking has_value keeps an absent flag apart from a reported false.
    EXPECT_FALSE(a->authorized().has_value());
    EXPECT_FALSE(a->subscribed().has_value());
}

TEST(PlaybackRelay, StrictFailures)
{
    // Required keys left out, wrong types and unknown command names all fail. Being optional
    // excuses only absence: stalled given a text is refused, and errorCode 150.0 fails where 150
    // reads.
    const char* failing[] = {
        R"({"type":"playback_command","kind":"stop"})",
        R"({"type":"playback_command"})",
        R"({"type":"youtube_bridge_state","online":false})",
        R"({"type":"youtube_bridge_state","online":true,"errorCode":150.0,"updatedAt":1})",
        R"({"type":"apple_music_bridge_state","online":"true","updatedAt":1})",
        R"({"type":"apple_music_bridge_state","online":true,"authorized":1,"updatedAt":1})",
        R"({"type":"room_playback_state","playing":true,"positionMs":1,"updatedAt":1})",
        R"({"type":"room_playback_state","roomId":"r1","playing":true,"positionMs":1.5,"updatedAt":1})",
        R"({"type":"room_playback_state","roomId":"r1","playing":true,"positionMs":1,"updatedAt":1,"stalled":"yes"})",
    };
    for (const char* text : failing) {
        SCOPED_TRACE(text);
        EXPECT_THROW(read(text), DecodeError);
    }
    // The loop accepts any DecodeError; this pins the class, a ValueError for a text that names no
    // command kind, letter case included.
    EXPECT_THROW(read(R"({"type":"playback_command","kind":"Play"})"), ValueError);
}
