/*
 * Keeps each preference in a holder and mirrors it as text in a store entry. A constructor starts
 * a background read whose callback parses the text and replaces the value; changes that are saved
 * replace the value first and write it afterwards, so watchers need not wait for the store. A read
 * can finish after the user has changed something: recent folders merge the late result, and the
 * pane width ignores it. Tile sizes and folder lists from the store pass through the same limits
 * as new ones.
 */
#include "state/interface_preferences.h"

#include "state/background_store.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace fc {

namespace {

// A stored number; text that is not a finite number counts as absent (an infinite or NaN width
// would break every layout that reads it).
std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The shortest decimal text that reads back to the same number, always with a fraction ("168.0").
QString shortestRealText(double value)
{
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
    // to_chars writes no terminator, which is why the string is built up to result.ptr.
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    std::string text(buffer, result.ptr);
    // The 'e' finds an exponent, as in 1e+22, and the 'n' finds inf and nan; none of these may get
    // a fraction appended.
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return QString::fromStdString(text);
}

double clampTile(double size)
{
    return std::clamp(size, LibraryTileSizeNotifier::minSize, LibraryTileSizeNotifier::maxSize);
}

// The first occurrence of each entry, at most maxEntries of them.
std::vector<RecentFolder> capped(const std::vector<RecentFolder>& entries)
{
    std::vector<RecentFolder> out;
    for (const RecentFolder& entry : entries) {
        if (out.size() == RecentFoldersNotifier::maxEntries)
            break;
        // Callers put newer entries first, so a folder recorded again keeps its new place and
        // loses the old one: A, B, A, C gives A, B, C.
        if (std::find(out.begin(), out.end(), entry) == out.end())
            out.push_back(entry);
    }
    return out;
}

// One JSON string literal, quotes included, escaped by Qt's writer.
QString jsonString(const std::string& text)
{
    // The writer takes whole documents, so the text is wrapped in an array of one, as in ["a"],
    // and the outer brackets are cut off.
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

// Written by hand so the keys keep their order, "o" then "f".
QString recentFoldersText(const std::vector<RecentFolder>& entries)
{
    QStringList objects;
    // The two-argument arg() fills both markers in one pass, so a "%2" inside an owner id is not
    // taken for a marker.
    for (const RecentFolder& entry : entries)
        objects << QStringLiteral("{\"o\":%1,\"f\":%2}").arg(jsonString(entry.ownerId), jsonString(entry.folderId));
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace

// ---- tile size -------------------------------------------------------------------------------

LibraryTileSizeNotifier::LibraryTileSizeNotifier(SecureStore& store, QObject* parent)
    : ValueHolder(initialSize, parent)
    , m_store(store)
{
    // The callback may use a bare `this` because the holder is also passed as the owner, and the
    // read task checks that before calling back.
    readInBackground(this, m_store, prefkey::libraryTileSize, [this](const QString& text) {
        if (const auto size = parseNumber(text))
            replace(clampTile(*size));
    });
}

void LibraryTileSizeNotifier::setContinuous(double size)
{
    replace(clampTile(size));
}

void LibraryTileSizeNotifier::commit()
{
    // A size of 200 is 32 away from 168 and 20 away from 220, so it becomes 220. The stops lie
    // inside the allowed range and need no clamping.
    replace(stops[nearestStopIndex(value())]);
    persist();
}

void LibraryTileSizeNotifier::persist()
{
    writeInBackground(m_store, prefkey::libraryTileSize, shortestRealText(value()));
}

void LibraryTileSizeNotifier::step(int delta)
{
    const int last = static_cast<int>(std::size(stops)) - 1;
    // Steps count from the nearest stop, not from the size itself: 200 is nearest to index 2, so a
    // delta of 1 gives index 3, which is 280. Larger moves end at the first or last stop.
    const int index = std::clamp(static_cast<int>(nearestStopIndex(value())) + delta, 0, last);
    replace(stops[index]);
    // The value is on a stop already, so snapping again changes nothing and this only adds the
    // write.
    commit();
}

std::size_t LibraryTileSizeNotifier::nearestStopIndex(double size)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i < std::size(stops); ++i) {
        // The strict comparison keeps the earlier stop on a tie: 144 is 24 away from both 120 and
        // 168, and gives index 0.
        if (std::abs(stops[i] - size) < std::abs(stops[best] - size))
            best = i;
    }
    return best;
}

// ---- recent folders --------------------------------------------------------------------------

QString RecentFolder::debugText() const
{
    return QStringLiteral("RecentFolder(%1/%2)").arg(QString::fromStdString(ownerId), QString::fromStdString(folderId));
}

std::size_t qHash(const RecentFolder& folder, std::size_t seed)
{
    // Uses the same two fields as operator==, so equal folders get equal hashes.
    return qHashMulti(seed, folder.ownerId, folder.folderId);
}

RecentFoldersNotifier::RecentFoldersNotifier(SecureStore& store, QObject* parent)
    : ValueHolder({}, parent)
    , m_store(store)
{
    readInBackground(this, m_store, prefkey::libraryRecentFolders, [this](const QString& text) { applyLoaded(text); });
}

void RecentFoldersNotifier::record(const std::string& folderId, const std::string& ownerId)
{
    if (folderId.empty() || ownerId.empty())
        return;
    // The parameters come folder first, but the struct holds the owner first. Both are strings, so
    // the compiler would not notice a swap.
    const RecentFolder entry{ownerId, folderId};
    if (!value().empty() && value().front() == entry)
        return;
    std::vector<RecentFolder> next{entry};
    // The old list may already hold this folder, or be full. capped() then drops the older
    // occurrence, or the ninth entry.
    next.insert(next.end(), value().begin(), value().end());
    replace(capped(next));
    writeInBackground(m_store, prefkey::libraryRecentFolders, recentFoldersText(value()));
}

void RecentFoldersNotifier::applyLoaded(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return;
    // Folders recorded before the load finished stay in front.
    std::vector<RecentFolder> merged = value();
    // An element that is not an object becomes an empty one in toObject(), so it fails the string
    // checks and is skipped without losing the rest.
    for (const QJsonValue& element : document.array()) {
        const QJsonValue owner = element.toObject().value(QLatin1String("o"));
        const QJsonValue folder = element.toObject().value(QLatin1String("f"));
        if (!owner.isString() || !folder.isString() || owner.toString().isEmpty() || folder.toString().isEmpty())
            continue;
        merged.push_back({owner.toString().toStdString(), folder.toString().toStdString()});
    }
    replace(capped(merged));
}

// ---- right pane width ------------------------------------------------------------------------

RightPaneWidthNotifier::RightPaneWidthNotifier(SecureStore& store, Scheduler& scheduler, QObject* parent)
    : ValueHolder(initialWidth, parent)
    , m_store(store)
    , m_scheduler(scheduler)
{
    readInBackground(this, m_store, prefkey::rightPaneWidth, [this](const QString& text) {
        const auto width = parseNumber(text);
        if (!width || m_widthChosen)
            return; // the user's own width wins over a late load
        m_widthChosen = true;
        replace(*width);
    });
}

void RightPaneWidthNotifier::set(double width)
{
    m_widthChosen = true;
    replace(width);
    // The new timer replaces the pending one, so a drag leads to one write after its last change.
    // The callback reads the width when it fires and stores one decimal: 512.37 becomes "512.4".
    m_saveTimer = m_scheduler.singleShot(saveDelay, [this] {
        writeInBackground(m_store, prefkey::rightPaneWidth, QString::number(value(), 'f', 1));
    });
}

void RightPaneWidthNotifier::reset()
{
    m_widthChosen = false;
    // Dropped before the delete, or a pending save could write the old width back after the entry
    // was removed.
    m_saveTimer.reset();
    // Even at the initial width, widthChosen() may just have turned false, so watchers are told
    // when replace() reports no change.
    if (!replace(initialWidth))
        notify();
    deleteInBackground(m_store, prefkey::rightPaneWidth);
}

// ---- hidden playlists ------------------------------------------------------------------------

HiddenPlaylistIdsNotifier::HiddenPlaylistIdsNotifier(SecureStore& store, QString storeKey, QObject* parent)
    : ValueHolder({}, parent)
    , m_store(store)
    , m_key(std::move(storeKey))
{
    readInBackground(this, m_store, m_key, [this](const QString& text) {
        if (text.isEmpty())
            return;
        std::vector<std::string> ids;
        for (const QString& entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            std::string id = entry.toStdString();
            // Repeats are dropped here because show() erases a single occurrence; a second one
            // would keep the playlist hidden.
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(std::move(id));
        }
        replace(std::move(ids));
    });
}

bool HiddenPlaylistIdsNotifier::contains(const std::string& id) const
{
    return std::find(value().begin(), value().end(), id) != value().end();
}

void HiddenPlaylistIdsNotifier::hide(const std::string& id)
{
    if (contains(id))
        return;
    std::vector<std::string> next = value();
    next.push_back(id);
    replace(std::move(next));
    save();
}

void HiddenPlaylistIdsNotifier::show(const std::string& id)
{
    if (!contains(id))
        return;
    std::vector<std::string> next = value();
    // contains() has already found the id, so find() cannot return end(), which erase() does not
    // accept.
    next.erase(std::find(next.begin(), next.end(), id));
    replace(std::move(next));
    save();
}

// Writes the comma-separated form the constructor splits. With nothing hidden the text is empty,
// which loads as no ids.
void HiddenPlaylistIdsNotifier::save()
{
    QStringList ids;
    for (const std::string& id : value())
        ids << QString::fromStdString(id);
    writeInBackground(m_store, m_key, ids.join(QLatin1Char(',')));
}

// ---- row density -----------------------------------------------------------------------------

QString densityName(LibraryRowDensity density)
{
    // These names are also the stored texts; after a rename, entries saved earlier would load as
    // none.
    return density == LibraryRowDensity::compact ? QStringLiteral("compact") : QStringLiteral("comfortable");
}

LibraryRowDensityNotifier::LibraryRowDensityNotifier(SecureStore& store, QObject* parent)
    : ValueHolder(std::nullopt, parent)
    , m_store(store)
{
    readOrAbsentInBackground(this, m_store, prefkey::libraryRowDensity, [this](const std::optional<QString>& text) {
        std::optional<LibraryRowDensity> loaded;
        // Compares with the names densityName() writes, so saving and loading share one spelling.
        // An absent entry or an unknown text matches neither and gives none.
        for (LibraryRowDensity density : {LibraryRowDensity::compact, LibraryRowDensity::comfortable}) {
            if (text == densityName(density))
                loaded = density;
        }
        replace(loaded);
    });
}

void LibraryRowDensityNotifier::set(LibraryRowDensity density)
{
    replace(density);
    writeInBackground(m_store, prefkey::libraryRowDensity, densityName(density));
}

// ---- dismissed hints -------------------------------------------------------------------------

DismissedFlagNotifier::DismissedFlagNotifier(SecureStore& store, QString storeKey, QObject* parent)
    : ValueHolder(false, parent)
    , m_store(store)
    , m_key(std::move(storeKey))
{
    readInBackground(this, m_store, m_key, [this](const QString& text) {
        // Loading can only set the flag, so a late read of any other text does not undo a
        // dismissal made meanwhile.
        if (text == QLatin1String("true"))
            replace(true);
    });
}

void DismissedFlagNotifier::dismiss()
{
    replace(true);
    writeInBackground(m_store, m_key, QStringLiteral("true"));
}

} // namespace fc
