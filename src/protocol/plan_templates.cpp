/*
 * Reads and writes saved rounds, heats and socials, along with the song sources of their dances. A
 * source is one of three concrete kinds, so ordered JSON and both view types go through one
 * template, which checks for an object, compares the discriminator and hands the same value to the
 * matching kind's reader. The other records have no kind and need no such dispatch.
 */
#include "protocol/plan_templates.h"

#include "protocol/record_definition.h"

namespace fc::protocol {

namespace {

constexpr const char* kKindKey = "kind";

// Kinds are compared in declaration order.
template <class V>
Ptr<RoundSlotSource> readSlotSource(const V& value)
{
    field::requireObjectView(value, "RoundSlotSource");
    if (const auto kind = field::kindNameView(value, kKindKey)) {
        if (*kind == RoundSlotSourceTrack::wireKind)
            return field::readRecordView<RoundSlotSourceTrack>(value);
        if (*kind == RoundSlotSourceFolder::wireKind)
            return field::readRecordView<RoundSlotSourceFolder>(value);
        if (*kind == RoundSlotSourcePlaylist::wireKind)
            return field::readRecordView<RoundSlotSourcePlaylist>(value);
    }
    // Reached when the kind is not text and when its text matches none of the three, so 5 and
    // "album" both end here. The call must throw, since no pointer is returned after it.
    field::failUnknownKindView(value, "RoundSlotSource", kKindKey);
}

} // namespace

Ptr<RoundSlotSource> RoundSlotSource::fromJson(const Json& json)
{
    return readSlotSource(field::JsonView(json));
}

Ptr<RoundSlotSource> RoundSlotSource::fromView(const field::JsonView& value)
{
    return readSlotSource(value);
}

Ptr<RoundSlotSource> RoundSlotSource::fromView(const field::DomView& value)
{
    return readSlotSource(value);
}

// The kind is not in these classes' field lists, so the writer takes it from wireKind; without it
// readSlotSource would refuse the written source.
FC_DEFINE_READERS(RoundSlotSourceTrack, "RoundSlotSource")
FC_DEFINE_TAGGED_WRITER(RoundSlotSourceTrack, kKindKey, wireKind)
FC_DEFINE_READERS(RoundSlotSourceFolder, "RoundSlotSource")
FC_DEFINE_TAGGED_WRITER(RoundSlotSourceFolder, kKindKey, wireKind)
FC_DEFINE_READERS(RoundSlotSourcePlaylist, "RoundSlotSource")
FC_DEFINE_TAGGED_WRITER(RoundSlotSourcePlaylist, kKindKey, wireKind)

FC_DEFINE_RECORD(RoundSlot, "RoundSlot")
FC_DEFINE_RECORD(RoundTemplate, "RoundTemplate")
FC_DEFINE_RECORD(HeatRoundRef, "HeatRoundRef")
FC_DEFINE_RECORD(HeatTemplate, "HeatTemplate")
FC_DEFINE_RECORD(SocialSlot, "SocialSlot")
FC_DEFINE_RECORD(SocialTemplate, "SocialTemplate")

} // namespace fc::protocol
