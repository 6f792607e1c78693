/*
 * Generates the readers and writer of each room record from its header's field list; the quoted
 * name is what a failed read reports.
 */
#include "protocol/room.h"

#include "protocol/record_definition.h"

namespace fc::protocol {

FC_DEFINE_RECORD(Member, "Member")
FC_DEFINE_RECORD(QueueItemSpacer, "QueueItemSpacer")
FC_DEFINE_RECORD(RandomPoolTrack, "RandomPoolTrack")
FC_DEFINE_RECORD(QueueRandomSource, "QueueRandomSource")
FC_DEFINE_RECORD(QueueItem, "QueueItem")
FC_DEFINE_RECORD(QueueDefaults, "QueueDefaults")
FC_DEFINE_RECORD(ActiveSocial, "ActiveSocial")
FC_DEFINE_RECORD(Room, "Room")

} // namespace fc::protocol
