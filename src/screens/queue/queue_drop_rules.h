#pragma once
// The queue panel's rules for dropped and picked files, without widgets: which collapsed group a
// row stands for when files are dropped, the rows the insert index sees, and the files the pickers
// offer.

#include "protocol/room.h"
#include "screens/queue/queue_timeline_model.h"
#include "ui/dragdrop/drop_index_rules.h"

#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fc::screens {

// "heat:", "social:" or "round:" and the instance id of the collapsed group the entry's row stands
// in (tested in that order); none outside a collapsed group.
std::optional<QString> collapsedGroupIdFor(const protocol::QueueItem& item, const CollapsedGroups& collapsed);

// The rows on screen as the insert index sees them: one per queued entry whose row `rectFor` finds
// (window coordinates), with its collapsed group.
std::vector<ui::DropRow> queueDropRows(const QueueList& queue, const CollapsedGroups& collapsed,
                                       const std::function<std::optional<QRectF>(const std::string& itemId)>& rectFor);

// The extensions both pickers offer, in order, without the leading dot.
QStringList queuePickerExtensions();

} // namespace fc::screens
