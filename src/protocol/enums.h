#pragma once
// The fifteen enumerations of the wire protocol. Each travels as the wire name of its value;
// the enumerators carry those names, in declaration order, which is also the reader's search order.
// Each enumerator is written once: its identifier is its wire name.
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

// An enumeration whose enumerators are named exactly as their wire names, declared once:
//   #define FC_SPACER_MODE_VALUES(F) F(silent) F(filler) F(clap)
//   FC_WIRE_ENUM(SpacerMode, FC_SPACER_MODE_VALUES)
#define FC_ENUMERATOR(value) value,
#define FC_ENUM_WIRE_NAME(value) std::pair{Enum::value, std::string_view(#value)},
#define FC_WIRE_ENUM(Name, VALUES)                                  \
    enum class Name { VALUES(FC_ENUMERATOR) };                      \
    template <>                                                     \
    struct EnumTable<Name> {                                        \
        using Enum = Name;                                          \
        static constexpr std::string_view name = #Name;             \
        static constexpr std::array values{VALUES(FC_ENUM_WIRE_NAME)}; \
    };

template <class E>
concept WireEnum = std::is_enum_v<E> && requires { EnumTable<E>::name; EnumTable<E>::values; };

#define FC_DEVICE_KIND_VALUES(F) F(phone) F(tablet) F(desktop)
FC_WIRE_ENUM(DeviceKind, FC_DEVICE_KIND_VALUES)

#define FC_QUEUE_ADD_RANDOM_KIND_VALUES(F) F(folder) F(playlist) F(trackPool)
FC_WIRE_ENUM(QueueAddRandomKind, FC_QUEUE_ADD_RANDOM_KIND_VALUES)

#define FC_RANDOM_POOL_TRACK_SOURCE_VALUES(F) F(spotify) F(youtube) F(appleMusic)
FC_WIRE_ENUM(RandomPoolTrackSource, FC_RANDOM_POOL_TRACK_SOURCE_VALUES)

#define FC_PLAYBACK_MODE_VALUES(F) F(play_one) F(play_all) F(play_all_repeat_last) F(repeat_one) F(repeat_all) F(random) F(repeat_random)
FC_WIRE_ENUM(PlaybackMode, FC_PLAYBACK_MODE_VALUES)

#define FC_SPACER_MODE_VALUES(F) F(silent) F(filler) F(clap)
FC_WIRE_ENUM(SpacerMode, FC_SPACER_MODE_VALUES)

#define FC_MEMBER_LIBRARY_SHARE_LEVEL_VALUES(F) F(none) F(read) F(write)
FC_WIRE_ENUM(MemberLibraryShareLevel, FC_MEMBER_LIBRARY_SHARE_LEVEL_VALUES)

#define FC_QUEUE_ITEM_KIND_VALUES(F) F(track) F(spacer)
FC_WIRE_ENUM(QueueItemKind, FC_QUEUE_ITEM_KIND_VALUES)

#define FC_QUEUE_RANDOM_SOURCE_KIND_VALUES(F) F(folder) F(playlist) F(trackPool)
FC_WIRE_ENUM(QueueRandomSourceKind, FC_QUEUE_RANDOM_SOURCE_KIND_VALUES)

#define FC_PRESENCE_EVENT_KIND_VALUES(F) F(joined) F(left)
FC_WIRE_ENUM(PresenceEventKind, FC_PRESENCE_EVENT_KIND_VALUES)

#define FC_ROOM_EXIT_REASON_VALUES(F) F(removed) F(closed)
FC_WIRE_ENUM(RoomExitReason, FC_ROOM_EXIT_REASON_VALUES)

#define FC_FOLDER_LOCKED_SOURCE_VALUES(F) F(spotify)
FC_WIRE_ENUM(FolderLockedSource, FC_FOLDER_LOCKED_SOURCE_VALUES)

#define FC_FOLDER_SYNC_STATE_VALUES(F) F(ok) F(syncing) F(error) F(unavailable)
FC_WIRE_ENUM(FolderSyncState, FC_FOLDER_SYNC_STATE_VALUES)

#define FC_FOLDER_ART_AI_VALUES(F) F(pending) F(failed) F(off)
FC_WIRE_ENUM(FolderArtAi, FC_FOLDER_ART_AI_VALUES)

#define FC_LINKED_ACCOUNT_PLATFORM_VALUES(F) F(spotify) F(youtube) F(appleMusic)
FC_WIRE_ENUM(LinkedAccountPlatform, FC_LINKED_ACCOUNT_PLATFORM_VALUES)

#define FC_PLAYBACK_COMMAND_KIND_VALUES(F) F(play) F(pause) F(seek) F(next)
FC_WIRE_ENUM(PlaybackCommandKind, FC_PLAYBACK_COMMAND_KIND_VALUES)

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
