/*
 * Tracks a desktop drag over one list and then the placeholders of the dropped files until they
 * are replaced by real rows. A drag runs through enter, update and exit or release; beginPending
 * then starts the placeholders, which the arrival methods shrink and finally clear. Hover and
 * pending state are separate, and hover wins where both would claim the same position. The free
 * functions prepare dragged items for display and find the folder under the pointer.
 */
#include "ui/dragdrop/os_drop_controller.h"

#include <QFileInfo>

#include <algorithm>

namespace fc::ui {

OsDropPending::OsDropPending(int insertIndex, OsDropItems items, int consumed, QVariant scope, QSet<QString> baseline)
    : m_insertIndex(insertIndex)
    , m_items(std::move(items))
    , m_consumed(consumed)
    , m_scope(std::move(scope))
    , m_baseline(std::move(baseline))
{
}

int OsDropPending::remaining() const { return std::max(0, int(m_items.size()) - m_consumed); }

OsDropItems OsDropPending::remainingItems() const
{
    if (m_consumed >= m_items.size())
        return {};
    return m_items.mid(std::max(0, m_consumed));
}

int OsDropPending::arrivedAmong(const QStringList& rowIds) const
{
    QSet<QString> arrived;
    // A set, so an id listed twice counts once.
    for (const QString& id : rowIds)
        if (!m_baseline.contains(id))
            arrived.insert(id);
    return int(arrived.size());
}

OsDropPending OsDropPending::copy(std::optional<int> consumed, std::optional<OsDropItems> items) const
{
    // Insert index, scope and baseline carry over; only the two arguments can differ in the new
    // object.
    return OsDropPending(m_insertIndex, items ? std::move(*items) : m_items, consumed.value_or(m_consumed), m_scope, m_baseline);
}

OsDropController::OsDropController(QObject* parent)
    : QObject(parent)
{
}

void OsDropController::enter(const OsDropItems& items, const OsDropHover& hover)
{
    // The items are stored before update() because that call may already emit changed(), and
    // listeners would otherwise pair the new hover with old items.
    m_hoverItems = items;
    m_lastItems = items;
    update(hover);
    emit changed();
}

void OsDropController::update(const OsDropHover& hover)
{
    // Recorded before the comparison: exit() empties m_hover but leaves m_lastHover, so a new drag
    // that starts with an empty hover would otherwise keep the previous drag's target.
    m_lastHover = hover;
    if (hover == m_hover)
        return;
    m_hover = hover;
    emit changed();
}

void OsDropController::exit()
{
    // m_lastHover and m_lastItems stay, so a release() that comes after exit() still reports the
    // last target.
    m_hover = {};
    m_hoverItems.clear();
    emit changed();
}

OsDropRelease OsDropController::release()
{
    // Copied out first, since everything it reads is cleared below, before changed() is emitted.
    OsDropRelease result{m_lastHover.insertIndex, m_lastHover.folderId, m_lastItems};
    m_lastHover = {};
    m_lastItems.clear();
    m_hover = {};
    m_hoverItems.clear();
    emit changed();
    return result;
}

void OsDropController::setPending(std::shared_ptr<const OsDropPending> pending)
{
    m_pending = std::move(pending);
    emit changed();
}

int OsDropController::beginPending(int insertIndex, const OsDropItems& items, const QSet<QString>& baseline, const QVariant& scope)
{
    // Raised before setPending() emits, so listeners already see the new generation, and callers
    // holding an older one can no longer touch this drop.
    ++m_generation;
    setPending(std::make_shared<const OsDropPending>(insertIndex, items, 0, scope, baseline));
    return m_generation;
}

void OsDropController::reshapePending(int insertIndex, const OsDropItems& items)
{
    // The generation stays the same, so the number returned by beginPending() still reaches the
    // reshaped drop. Consumed count, scope and baseline return to their defaults.
    setPending(std::make_shared<const OsDropPending>(insertIndex, items));
}

void OsDropController::dropOnePending(int generation)
{
    if (generation != m_generation)
        return;
    if (m_pending && m_pending->remaining() > 1) {
        OsDropItems items = m_pending->items();
        // Removes the first item still waiting and leaves the consumed ones alone: 5 items with 2
        // consumed become 4 items with 2 consumed, so 2 remain.
        items.removeAt(m_pending->consumed());
        setPending(std::make_shared<const OsDropPending>(m_pending->copy(std::nullopt, std::move(items))));
        return;
    }
    setPending(nullptr);
}

void OsDropController::consumeArrivals(int count)
{
    if (!m_pending || count <= 0)
        return;
    // Adds to what has arrived so far, whereas settleArrivals() takes the total.
    const int consumed = m_pending->consumed() + count;
    if (consumed >= m_pending->items().size())
        setPending(nullptr);
    else
        setPending(std::make_shared<const OsDropPending>(m_pending->copy(consumed, std::nullopt)));
}

void OsDropController::settleArrivals(int arrived, const std::shared_ptr<const OsDropPending>& measuredOn)
{
    // A count measured on an older pending object may already be included in the present one, so
    // only the same object qualifies.
    if (!m_pending || m_pending != measuredOn)
        return;
    const int count = int(m_pending->items().size());
    arrived = std::clamp(arrived, 0, count);
    if (arrived == m_pending->consumed())
        return;
    if (arrived == count)
        setPending(nullptr);
    else
        setPending(std::make_shared<const OsDropPending>(m_pending->copy(arrived, std::nullopt)));
}

void OsDropController::clearPending(std::optional<int> ifGen)
{
    if (!m_pending || (ifGen && *ifGen != m_generation))
        return;
    setPending(nullptr);
}

std::optional<int> OsDropController::phantomIndex(int listLength, const QVariant& scope) const
{
    if (m_hover.insertIndex)
        return std::clamp(*m_hover.insertIndex, 0, listLength);
    // Consumed placeholders have become real rows above the gap, so it moves down with them:
    // insert index 4 with 2 consumed gives 6. The clamp needs a listLength of at least 0.
    if (m_pending && m_pending->scope() == scope)
        return std::clamp(m_pending->insertIndex() + m_pending->consumed(), 0, listLength);
    return std::nullopt;
}

OsDropItems OsDropController::phantomItems() const
{
    if (m_hover.insertIndex)
        return m_hoverItems;
    if (m_pending)
        return m_pending->remainingItems();
    return {};
}

OsDropGap OsDropController::gapAt(int rowIndex) const
{
    const bool hovered = m_hover.insertIndex == rowIndex;
    // Only the hovered row itself suppresses the pending gap, so a hover at row 3 and a pending
    // gap at row 7 show together.
    const bool pending = !hovered && m_pending && m_pending->insertIndex() + m_pending->consumed() == rowIndex;
    OsDropGap gap;
    gap.visible = hovered || pending;
    gap.pending = pending;
    if (hovered)
        gap.items = m_hoverItems;
    else if (pending)
        gap.items = m_pending->remainingItems();
    return gap;
}

EntryIsDirectory systemEntryIsDirectory()
{
    return [](const QString& path) { return QFileInfo(path).isDir(); }; // QFileInfo follows links
}

namespace {

// The last path component; trailing separators (a folder announced as "/music/Album/") are not one.
QString lastComponent(QString path)
{
    // Stopping at one character keeps the root path from being emptied here; it still ends as an
    // empty name, because nothing follows its slash.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

OsDropItems captureOsDropHoverItems(const QStringList& paths, const EntryIsDirectory& isDirectory)
{
    OsDropItems items;
    items.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        // The index is tested first, so paths past the limit cost no disk access.
        const bool dir = i < kOsDropTypeLookups && isDirectory && isDirectory(paths[i]);
        QString name = lastComponent(paths[i]);
        if (!dir) {
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            // Only the last extension goes: "a.b.mp3" becomes "a.b". A name such as ".mp3" becomes
            // empty and so an anonymous placeholder.
            if (dot >= 0)
                name.truncate(dot);
        }
        items.append(OsDropItem{dir, name});
    }
    return items;
}

std::optional<QString> osDropFolderAt(const QStringList& folderIds, const std::function<bool(const QString&)>& excluded,
                                      QPointF position, const std::function<std::optional<QRectF>(const QString&)>& rectFor)
{
    for (const QString& id : folderIds) {
        const std::optional<QRectF> rect = rectFor(id);
        if (!rect)
            continue;
        const bool inside = rect->left() <= position.x() && position.x() < rect->right() && rect->top() <= position.y()
                            && position.y() < rect->bottom();
        if (!inside)
            continue;
        // An excluded folder ends the search, so a folder later in the list that overlaps it is
        // not chosen instead.
        if (excluded && excluded(id))
            return std::nullopt;
        return id;
    }
    return std::nullopt;
}

OsDropGapRows osDropGapRows(const OsDropItems& items)
{
    if (items.isEmpty())
        return {OsDropItems{OsDropItem{}}, 0};
    return {items.mid(0, 3), std::max(0, int(items.size()) - 3)};
}

} // namespace fc::ui
