#pragma once
// The fifteen enumerations of the wire protocol. Each travels as the wire name of its value;
// the enumerators carry those names, in declaration order, which is also the reader's search order.
//
//   toJson(value)          -> wire name
//   enumFromJson<E>(text)  -> value, or ValueError for any other text (case-sensitive)
//   debugText(value)       -> "PlaybackMode.repeat_all"

#include "protocol/errors.h"

#include <array>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace fc::protocol {

template <class E>
struct EnumTable; // specialised for each enumeration below

template <class E>
concept WireEnum = std::is_enum_v<E> && requires { EnumTable<E>::name; EnumTable<E>::values; };

enum class DeviceKind { phone, tablet, desktop };
template <>
struct EnumTable<DeviceKind> {
    static constexpr std::string_view name = "DeviceKind";
    static constexpr std::array values{std::pair{DeviceKind::phone, std::string_view("phone")}, std::pair{DeviceKind::tablet, std::string_view("tablet")}, std::pair{DeviceKind::desktop, std::string_view("desktop")}};
};

enum class QueueAddRandomKind { folder, playlist, trackPool };
template <>
struct EnumTable<QueueAddRandomKind> {
    static constexpr std::string_view name = "QueueAddRandomKind";
    static constexpr std::array values{std::pair{QueueAddRandomKind::folder, std::string_view("folder")}, std::pair{QueueAddRandomKind::playlist, std::string_view("playlist")}, std::pair{QueueAddRandomKind::trackPool, std::string_view("trackPool")}};
};

enum class RandomPoolTrackSource { spotify, youtube, appleMusic };
template <>
struct EnumTable<RandomPoolTrackSource> {
    static constexpr std::string_view name = "RandomPoolTrackSource";
    static constexpr std::array values{std::pair{RandomPoolTrackSource::spotify, std::string_view("spotify")}, std::pair{RandomPoolTrackSource::youtube, std::string_view("youtube")}, std::pair{RandomPoolTrackSource::appleMusic, std::string_view("appleMusic")}};
};

enum class PlaybackMode { play_one, play_all, play_all_repeat_last, repeat_one, repeat_all, random, repeat_random };
template <>
struct EnumTable<PlaybackMode> {
    static constexpr std::string_view name = "PlaybackMode";
    static constexpr std::array values{std::pair{PlaybackMode::play_one, std::string_view("play_one")}, std::pair{PlaybackMode::play_all, std::string_view("play_all")}, std::pair{PlaybackMode::play_all_repeat_last, std::string_view("play_all_repeat_last")}, std::pair{PlaybackMode::repeat_one, std::string_view("repeat_one")}, std::pair{PlaybackMode::repeat_all, std::string_view("repeat_all")}, std::pair{PlaybackMode::random, std::string_view("random")}, std::pair{PlaybackMode::repeat_random, std::string_view("repeat_random")}};
};

enum class SpacerMode { silent, filler, clap };
template <>
struct EnumTable<SpacerMode> {
    static constexpr std::string_view name = "SpacerMode";
    static constexpr std::array values{std::pair{SpacerMode::silent, std::string_view("silent")}, std::pair{SpacerMode::filler, std::string_view("filler")}, std::pair{SpacerMode::clap, std::string_view("clap")}};
};

enum class MemberLibraryShareLevel { none, read, write };
template <>
struct EnumTable<MemberLibraryShareLevel> {
    static constexpr std::string_view name = "MemberLibraryShareLevel";
    static constexpr std::array values{std::pair{MemberLibraryShareLevel::none, std::string_view("none")}, std::pair{MemberLibraryShareLevel::read, std::string_view("read")}, std::pair{MemberLibraryShareLevel::write, std::string_view("write")}};
};

enum class QueueItemKind { track, spacer };
template <>
struct EnumTable<QueueItemKind> {
    static constexpr std::string_view name = "QueueItemKind";
    static constexpr std::array values{std::pair{QueueItemKind::track, std::string_view("track")}, std::pair{QueueItemKind::spacer, std::string_view("spacer")}};
};

enum class QueueRandomSourceKind { folder, playlist, trackPool };
template <>
struct EnumTable<QueueRandomSourceKind> {
    static constexpr std::string_view name = "QueueRandomSourceKind";
    static constexpr std::array values{std::pair{QueueRandomSourceKind::folder, std::string_view("folder")}, std::pair{QueueRandomSourceKind::playlist, std::string_view("playlist")}, std::pair{QueueRandomSourceKind::trackPool, std::string_view("trackPool")}};
};

enum class PresenceEventKind { joined, left };
template <>
struct EnumTable<PresenceEventKind> {
    static constexpr std::string_view name = "PresenceEventKind";
    static constexpr std::array values{std::pair{PresenceEventKind::joined, std::string_view("joined")}, std::pair{PresenceEventKind::left, std::string_view("left")}};
};

enum class RoomExitReason { removed, closed };
template <>
struct EnumTable<RoomExitReason> {
    static constexpr std::string_view name = "RoomExitReason";
    static constexpr std::array values{std::pair{RoomExitReason::removed, std::string_view("removed")}, std::pair{RoomExitReason::closed, std::string_view("closed")}};
};

enum class FolderLockedSource { spotify };
template <>
struct EnumTable<FolderLockedSource> {
    static constexpr std::string_view name = "FolderLockedSource";
    static constexpr std::array values{std::pair{FolderLockedSource::spotify, std::string_view("spotify")}};
};

enum class FolderSyncState { ok, syncing, error, unavailable };
template <>
struct EnumTable<FolderSyncState> {
    static constexpr std::string_view name = "FolderSyncState";
    static constexpr std::array values{std::pair{FolderSyncState::ok, std::string_view("ok")}, std::pair{FolderSyncState::syncing, std::string_view("syncing")}, std::pair{FolderSyncState::error, std::string_view("error")}, std::pair{FolderSyncState::unavailable, std::string_view("unavailable")}};
};

enum class FolderArtAi { pending, failed, off };
template <>
struct EnumTable<FolderArtAi> {
    static constexpr std::string_view name = "FolderArtAi";
    static constexpr std::array values{std::pair{FolderArtAi::pending, std::string_view("pending")}, std::pair{FolderArtAi::failed, std::string_view("failed")}, std::pair{FolderArtAi::off, std::string_view("off")}};
};

enum class LinkedAccountPlatform { spotify, youtube, appleMusic };
template <>
struct EnumTable<LinkedAccountPlatform> {
    static constexpr std::string_view name = "LinkedAccountPlatform";
    static constexpr std::array values{std::pair{LinkedAccountPlatform::spotify, std::string_view("spotify")}, std::pair{LinkedAccountPlatform::youtube, std::string_view("youtube")}, std::pair{LinkedAccountPlatform::appleMusic, std::string_view("appleMusic")}};
};

enum class PlaybackCommandKind { play, pause, seek, next };
template <>
struct EnumTable<PlaybackCommandKind> {
    static constexpr std::string_view name = "PlaybackCommandKind";
    static constexpr std::array values{std::pair{PlaybackCommandKind::play, std::string_view("play")}, std::pair{PlaybackCommandKind::pause, std::string_view("pause")}, std::pair{PlaybackCommandKind::seek, std::string_view("seek")}, std::pair{PlaybackCommandKind::next, std::string_view("next")}};
};

[[noreturn]] void throwUnknownEnum(std::string_view enumName, std::string_view text);

template <WireEnum E>
constexpr std::string_view toJson(E value)
{
    for (const auto& [candidate, wire] : EnumTable<E>::values) {
        if (candidate == value)
            return wire;
    }
    return {};
}

template <WireEnum E>
E enumFromJson(std::string_view text)
{
    for (const auto& [candidate, wire] : EnumTable<E>::values) {
        if (wire == text)
            return candidate;
    }
    throwUnknownEnum(EnumTable<E>::name, text);
}

template <WireEnum E>
std::string debugText(E value)
{
    return std::string(EnumTable<E>::name) + "." + std::string(toJson(value));
}

} // namespace fc::protocol
