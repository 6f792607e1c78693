#pragma once
// Files and folders dragged into the window from the desktop, for one list (the queue or the
// library's songs). The controller holds what hovers over the list now (where the items would
// land, and the items) and, after the drop, the placeholder rows of the files still uploading until
// their real rows arrive. Every change emits changed(); the list redraws from hover, gapAt and
// phantomIndex. All calls come from the UI thread.
//
// Generations keep a later drop safe from the clean-up of an earlier one: dropOnePending and
// clearPending(ifGen) act only while their generation is the current one, settleArrivals only on
// the very pending drop it measured.

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {

// One dragged entry: a folder keeps its full name, a file loses its extension. An empty name is an
// anonymous placeholder (drawn as a pulsing bar).
struct OsDropItem {
    bool isDir = false;
    QString name;
    bool operator==(const OsDropItem&) const = default;
};
using OsDropItems = QVector<OsDropItem>;

// Where the hovering items would go: before the row at insertIndex, or into folderId. The empty
// hover has neither.
struct OsDropHover {
    std::optional<int> insertIndex;
    std::optional<QString> folderId;
    bool isEmpty() const { return !insertIndex && !folderId; }
    bool operator==(const OsDropHover&) const = default;
};

// The hover that was current when the drop happened, with the items seen during the hover.
struct OsDropRelease {
    std::optional<int> insertIndex;
    std::optional<QString> folderId;
    OsDropItems items;
};

// Placeholder rows of a drop whose files are uploading. Immutable: every change makes a new one.
class OsDropPending {
public:
    OsDropPending(int insertIndex, OsDropItems items, int consumed = 0, QVariant scope = {}, QSet<QString> baseline = {});

    int insertIndex() const { return m_insertIndex; }
    const OsDropItems& items() const { return m_items; }
    int consumed() const { return m_consumed; }
    // What the drop belongs to (the library passes the folder shown at the drop); invalid = none.
    const QVariant& scope() const { return m_scope; }
    // Ids of the rows that were present when the drop happened.
    const QSet<QString>& baseline() const { return m_baseline; }

    int remaining() const;
    OsDropItems remainingItems() const;
    // The number of distinct ids among `rowIds` that are not in the baseline.
    int arrivedAmong(const QStringList& rowIds) const;

    OsDropPending copy(std::optional<int> consumed, std::optional<OsDropItems> items) const;

private:
    int m_insertIndex;
    OsDropItems m_items;
    int m_consumed;
    QVariant m_scope;
    QSet<QString> m_baseline;
};

// What a list shows at one row position: the gap, its items, and whether they are uploading.
struct OsDropGap {
    OsDropItems items;
    bool pending = false;
    bool visible = false;
    bool operator==(const OsDropGap&) const = default;
};

class OsDropController final : public QObject {
    Q_OBJECT
public:
    explicit OsDropController(QObject* parent = nullptr);

    const OsDropHover& hover() const { return m_hover; }
    const OsDropItems& hoverItems() const { return m_hoverItems; }
    const OsDropHover& lastHover() const { return m_lastHover; }
    const OsDropItems& lastItems() const { return m_lastItems; }
    int generation() const { return m_generation; }
    // The pending drop, or null. A new object after every change (compare by identity).
    std::shared_ptr<const OsDropPending> pending() const { return m_pending; }

    // Drag lifecycle: enter once, update on every move, then exit or release.
    void enter(const OsDropItems& items, const OsDropHover& hover);
    void update(const OsDropHover& hover);
    void exit();
    OsDropRelease release();

    // Pending drop lifecycle.
    int beginPending(int insertIndex, const OsDropItems& items, const QSet<QString>& baseline = {}, const QVariant& scope = {});
    void reshapePending(int insertIndex, const OsDropItems& items);
    void dropOnePending(int generation);
    void consumeArrivals(int count);
    void settleArrivals(int arrived, const std::shared_ptr<const OsDropPending>& measuredOn);
    void clearPending(std::optional<int> ifGen = std::nullopt);

    std::optional<int> phantomIndex(int listLength, const QVariant& scope = {}) const;
    OsDropItems phantomItems() const;
    OsDropGap gapAt(int rowIndex) const;

signals:
    void changed();

private:
    void setPending(std::shared_ptr<const OsDropPending> pending);

    OsDropHover m_hover;
    OsDropItems m_hoverItems;
    OsDropHover m_lastHover;
    OsDropItems m_lastItems;
    int m_generation = 0;
    std::shared_ptr<const OsDropPending> m_pending;
};

// Whether a path names a directory, following symbolic links; false when it cannot be read.
using EntryIsDirectory = std::function<bool(const QString& path)>;
EntryIsDirectory systemEntryIsDirectory();

// Only this many paths of a drag are looked up on disk; later ones count as files.
inline constexpr int kOsDropTypeLookups = 12;

// The dragged items of `paths`, in order: one item per path, folders only among the first 12.
OsDropItems captureOsDropHoverItems(const QStringList& paths, const EntryIsDirectory& isDirectory = systemEntryIsDirectory());

// The folder whose rectangle (window coordinates, left and top edges inside, right and bottom
// outside) contains `position`: the first one in `folderIds` order decides; when `excluded` says
// no to it, none.
std::optional<QString> osDropFolderAt(const QStringList& folderIds, const std::function<bool(const QString&)>& excluded,
                                      QPointF position, const std::function<std::optional<QRectF>(const QString&)>& rectFor);

// Rows of an insert gap: at most three items drawn as rows (one anonymous file for an empty list),
// and how many more the "+N more" line names (0 = no line).
struct OsDropGapRows {
    OsDropItems shown;
    int more = 0;
};
OsDropGapRows osDropGapRows(const OsDropItems& items);

} // namespace fc::ui
