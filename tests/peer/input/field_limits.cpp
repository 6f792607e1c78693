/*
 * Holds one table of limits by field name with the checks that apply it to JSON, and a second
 * table of command shapes. One value is judged by its key, and a recursive walk takes a whole JSON
 * tree through that same check; a value that breaks its limit ends the walk with a thrown
 * PeerRefusal. For a room command the shape is read first and the limits after it, and either
 * failure comes back as a text instead of an exception. Both tables are built on first use and do
 * not change afterwards.
 */
#include "peer/input/field_limits.h"

#include "protocol/client_messages.h"

#include <QString>

#include <cmath>
#include <initializer_list>
#include <map>
#include <type_traits>

namespace fc::test {

namespace {

using protocol::Json;

// Writes a limit for a refusal's text without padding or exponent: 0.1 gives "0.1" and 86400000
// gives "86400000".
std::string printed(double value)
{
    // Twelve significant digits cover the largest limit, 4294967295 with its ten; Qt's default of
    // six would turn it into an exponent form.
    return QString::number(value, 'g', 12).toStdString();
}

using FieldLimits = std::map<std::string_view, PeerFieldLimit, std::less<>>;

// Gives one limit to a group of keys. The map keeps views, not copies, so the keys must outlive
// it, as string literals do.
void declareLimit(FieldLimits& limits, std::initializer_list<std::string_view> keys, PeerFieldLimit limit)
{
    // emplace leaves an existing entry alone: a key declared twice would keep its first limit,
    // without any error.
    for (const std::string_view key : keys)
        limits.emplace(key, limit);
}

// Every field the clients and the server's records send, with its limit.
FieldLimits declaredLimits()
{
    FieldLimits limits;
    // Names, titles and labels.
    declareLimit(limits,
            {"name", "title", "label", "artist", "artText", "displayName", "artistName", "byDisplayName", "externalDisplayName",
             "folderName", "heatName", "ownerName", "roomName", "roundName", "socialName", "trackName", "suggestedActionName",
             "toolName", "randomLabel", "roundLabel", "slotLabel", "socialLabel"},
            {.longest = kPeerMaxNameLength});
    // Ids.
    declareLimit(limits,
            {"id", "activeItemId", "addedByUserId", "afterItemId", "appleMusicSongId", "connId", "connectionId",
             "defaultBreakFillerFolderId", "defaultBreakFillerPlaylistId", "defaultBreakFillerTrackId", "destFolderId",
             "destOwnerId", "deviceId", "fakeUserId", "fillerFolderId", "fillerPlaylistId", "fillerTrackId", "folderId", "heatId",
             "heatInstanceId", "hostUserId", "instanceId", "itemId", "lockedPlaylistId", "masterConnId", "masterDeviceId", "nextId",
             "ownerId", "parentId", "playlistId", "randomFolderId", "randomOwnerId", "randomPlaylistId", "refId", "resumeConnId",
             "roomId", "roundId", "roundInstanceId", "roundTemplateId", "slotId", "socialInstanceId", "socialSlotId", "songId",
             "sourceOwnerId", "startedByUserId", "templateId", "trackId", "userId", "videoId", "youtubeVideoId"},
            {.longest = kPeerMaxIdLength});
    // Lengths and positions: milliseconds of at most a day.
    declareLimit(limits,
            {"durationMs", "positionMs", "fadeStartAtMs", "fadeDurationMs", "fadeInMs", "breakMs", "musicMs", "breakAfterMs",
             "defaultBreakMs", "defaultDurationMs", "defaultFadeStartAtMs", "defaultFadeDurationMs", "defaultFadeInMs",
             "defaultSpacerMs"},
            {.range = PeerValueRange{0, 86'400'000}});
    // Tempos in beats per minute.
    declareLimit(limits, {"targetBpm", "manualBpm", "detectedBpm"}, {.range = PeerValueRange{1, 1000}});
    // Both ends belong to a range, so 359 passes and 360 is refused.
    declareLimit(limits, {"artHue"}, {.range = PeerValueRange{0, 359}});
    // The top is 2^32 - 1, the largest unsigned 32-bit value, which a double holds exactly.
    declareLimit(limits, {"color"}, {.range = PeerValueRange{0, 4294967295.0}});
    declareLimit(limits, {"weight"}, {.range = PeerValueRange{0, 1000}});
    declareLimit(limits, {"defaultBreakBeeps", "countInBeeps"}, {.range = PeerValueRange{0, 64}});
    declareLimit(limits, {"defaultBreakFillerVolumePercent", "fillerVolumePercent"}, {.range = PeerValueRange{0, 1000}});
    // The lower end lies above zero, so a multiplier of 0 or below is refused.
    declareLimit(limits, {"speedMultiplier"}, {.range = PeerValueRange{0.1, 10}});
    return limits;
}

// Tells checkField whether a field's type is an optional list of records; the specialization below
// also hands out the record type that the list reader needs.
template <class T>
struct IsRecordList : std::false_type {};
template <class R>
struct IsRecordList<std::optional<protocol::PtrList<R>>> : std::true_type {
    using Record = R;
};

// Reads one field of a message by its declared type and rule; a value that does not fit throws.
template <class T>
void checkField(const Json& message, std::string_view key, protocol::field::Rule rule)
{
    namespace field = protocol::field;
    // Each reader is called for its exception alone, so the value is dropped. A plain bool must be
    // present unless its rule is whenTrue, where it may be left out. The final static_assert
    // depends on T, so it stops the build only when some message has a field type without a branch
    // here.
    if constexpr (std::is_same_v<T, std::string>)
        (void)field::requiredText(message, key);
    else if constexpr (std::is_same_v<T, std::optional<std::string>>)
        (void)field::optionalText(message, key);
    else if constexpr (std::is_same_v<T, std::int64_t>)
        (void)field::requiredInt(message, key);
    else if constexpr (std::is_same_v<T, std::optional<std::int64_t>>)
        (void)field::optionalInt(message, key);
    else if constexpr (std::is_same_v<T, double>)
        (void)field::requiredReal(message, key);
    else if constexpr (std::is_same_v<T, std::optional<double>>)
        (void)field::optionalReal(message, key);
    else if constexpr (std::is_same_v<T, bool>)
        rule == field::Rule::whenTrue ? (void)field::optionalFlag(message, key) : (void)field::requiredFlag(message, key);
    else if constexpr (std::is_same_v<T, std::optional<bool>>)
        (void)field::optionalFlag(message, key);
    else if constexpr (std::is_enum_v<T>)
        (void)field::requiredEnum<T>(message, key);
    else if constexpr (field::IsOptionalEnum<T>::value)
        (void)field::optionalEnum<typename T::value_type>(message, key);
    else if constexpr (IsRecordList<T>::value)
        (void)field::optionalList<typename IsRecordList<T>::Record>(message, key);
    else
        static_assert(sizeof(T) == 0, "a field type the room commands do not use");
}

// The room commands' shapes, as the client writes them: every field of the message's table read
// with its type and rule. The reason a message does not fit, or none.
template <class M>
std::optional<std::string> misfit(const Json& message)
{
    // The first field that does not fit ends the pass, so a message with several faults reports
    // one. Exceptions other than DecodeError go on to the caller.
    try {
        protocol::field::forEachDef(M::fieldTable, [&](const auto& entry) {
            using Def = std::remove_cvref_t<decltype(entry)>;
            // The declared type and rule are compile-time members of the entry's class, which is
            // why its const and reference are stripped first.
            checkField<typename Def::Type>(message, entry.key, Def::rule);
        });
        return std::nullopt;
    } catch (const protocol::DecodeError& failure) {
        // Copied into a string because the text of what() goes away with the exception.
        return std::string(failure.what());
    }
}

// Maps a command's wire type to the misfit instance for its message. A command without an entry
// here still gets its limits checked by peerCommandMisfit, but not its shape.
const std::map<std::string, std::optional<std::string> (*)(const Json&), std::less<>>& commandShapes()
{
    using namespace protocol;
    static const std::map<std::string, std::optional<std::string> (*)(const Json&), std::less<>> shapes{
        {CreateRoom::wireType, &misfit<CreateRoom>},
        {JoinRoom::wireType, &misfit<JoinRoom>},
        {DisconnectMember::wireType, &misfit<DisconnectMember>},
        {PromoteMaster::wireType, &misfit<PromoteMaster>},
        {QueueAdd::wireType, &misfit<QueueAdd>},
        {QueueAddRandom::wireType, &misfit<QueueAddRandom>},
        {QueueRerollRandom::wireType, &misfit<QueueRerollRandom>},
        {QueueReshuffleRound::wireType, &misfit<QueueReshuffleRound>},
        {QueueUpdateRound::wireType, &misfit<QueueUpdateRound>},
        {QueueRemove::wireType, &misfit<QueueRemove>},
        {QueueRemoveRound::wireType, &misfit<QueueRemoveRound>},
        {QueueRemoveSocial::wireType, &misfit<QueueRemoveSocial>},
        {SocialStop::wireType, &misfit<SocialStop>},
        {QueueRemoveHeat::wireType, &misfit<QueueRemoveHeat>},
        {QueueReorder::wireType, &misfit<QueueReorder>},
        {QueueSelect::wireType, &misfit<QueueSelect>},
        {QueueAddSpacer::wireType, &misfit<QueueAddSpacer>},
        {SetQueueDefaults::wireType, &misfit<SetQueueDefaults>},
        {SetQueueItemSpeed::wireType, &misfit<SetQueueItemSpeed>},
        {SetQueueItemFade::wireType, &misfit<SetQueueItemFade>},
        {SetQueueItemSpacer::wireType, &misfit<SetQueueItemSpacer>},
        {SetPlaybackMode::wireType, &misfit<SetPlaybackMode>},
        {SetPlaying::wireType, &misfit<SetPlaying>},
        {PlaybackSeek::wireType, &misfit<PlaybackSeek>},
        {PlaybackStatePush::wireType, &misfit<PlaybackStatePush>},
    };
    return shapes;
}

} // namespace

// The message goes to the runtime_error base, so what() returns exactly the text meant for the
// client.
PeerRefusal::PeerRefusal(int status, std::string field, const std::string& message)
    : std::runtime_error(message)
    , m_status(status)
    , m_field(std::move(field))
{
}

std::string peerQuoted(std::string_view key)
{
    // The view becomes a string first, because the + used here joins characters and strings, not
    // views.
    return '"' + std::string(key) + '"';
}

// Never returns, which lets callers go on after it as if the value had passed.
void peerRefuse(int status, const std::string& field, const std::string& message)
{
    throw PeerRefusal(status, field, message);
}

// The pointer leads into a table that lives until the program ends, so callers may keep it but do
// not own it.
const PeerFieldLimit* peerFieldLimit(std::string_view key)
{
    static const FieldLimits limits = declaredLimits();
    const auto it = limits.find(key);
    return it == limits.end() ? nullptr : &it->second;
}

// Judges numbers alone; type errors are left to the readers. The finite check holds for every key,
// also one without a declared limit.
void peerCheckRange(std::string_view key, const Json& value)
{
    if (!value.is_number())
        return;
    const double given = value.get<double>();
    if (!std::isfinite(given))
        peerRefuse(400, std::string(key), peerQuoted(key) + " must be a finite number.");
    const PeerFieldLimit* limit = peerFieldLimit(key);
    // A missing entry and an entry that limits only text both end up as an empty range here, and
    // so pass.
    const auto& range = limit ? limit->range : std::nullopt;
    // With "targetBpm" at 0 the client reads: "targetBpm" must be from 1 to 1000.
    if (range && (given < range->min || given > range->max))
        peerRefuse(400, std::string(key),
                   peerQuoted(key) + " must be from " + printed(range->min) + " to " + printed(range->max) + ".");
}

void peerCheckField(std::string_view key, const Json& value)
{
    // Anything but a text goes to the range check, which in turn lets booleans, null, lists and
    // objects pass.
    if (!value.is_string()) {
        peerCheckRange(key, value);
        return;
    }
    // A text under a key that has just a range, such as "artHue", passes here: its wrong type is
    // not a matter of limits.
    const PeerFieldLimit* limit = peerFieldLimit(key);
    if (!limit || !limit->longest)
        return;
    const qsizetype longest = *limit->longest;
    // Counted as the clients count them (UTF-16 units), never more than the bytes hold.
    const std::string& text = value.get_ref<const std::string&>();
    // The byte count is a cheap first test, since UTF-8 never takes fewer bytes than UTF-16 takes
    // units. With a limit of 200, 150 letters "é" are 300 bytes but 150 units and pass; 101 emoji
    // of two units each make 202 and are refused.
    if (static_cast<qsizetype>(text.size()) > longest && QString::fromStdString(text).size() > longest)
        peerRefuse(400, std::string(key), peerQuoted(key) + " must be at most " + std::to_string(longest) + " characters long.");
}

// Recurses once per level of nesting; a bare text, number, boolean or null ends the descent.
void peerCheckFields(const Json& value)
{
    if (value.is_object()) {
        for (const auto& [key, field] : value.items()) {
            // The field is judged under its own key before its contents. An object or a list
            // passes this step and is then opened by the recursive call.
            peerCheckField(key, field);
            peerCheckFields(field);
        }
    } else if (value.is_array()) {
        // Entries of a list have no key, so bare texts and numbers in it meet no limit; objects in
        // it are checked by their own keys.
        for (const Json& entry : value)
            peerCheckFields(entry);
    }
}

// Returns the first reason found, or nullopt when the message fits.
std::optional<std::string> peerCommandMisfit(const std::string& type, const Json& message)
{
    const auto shape = commandShapes().find(type);
    if (shape != commandShapes().end()) {
        // The shape comes first, so a field of the wrong type is reported as such even when
        // another field also breaks its limit.
        if (auto misfit = shape->second(message))
            return misfit;
    }
    // The refusal's status and field are dropped here; its text already names the field.
    try {
        peerCheckFields(message);
    } catch (const PeerRefusal& refusal) {
        return std::string(refusal.what());
    }
    return std::nullopt;
}

} // namespace fc::test
