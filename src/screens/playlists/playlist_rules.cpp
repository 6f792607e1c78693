/*
 * Turns playlist and streaming data into the texts, position changes and converted songs that the
 * playlist pages need. The functions keep no state and change none of their inputs; they compute a
 * value and leave sending and showing to the caller. A reorder becomes a list of id and position
 * pairs, preferably just one. An Apple Music playlist is converted track by track into the general
 * streaming form, and each song gets both an address and a record for the random pool.
 */
#include "screens/playlists/playlist_rules.h"

#include "l10n/app_localizations.h"
#include "util/library/bidi.h"
#include "util/library/library_duration.h"
#include "util/library/reorder_sort.h"
#include "util/library/track_ext.h"

#include <QUrl>

#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace {

// Where the server's import from a link recognises an Apple Music song.
const QString kAppleMusicWeb = QStringLiteral("https://music.apple.com/");

// Percent-encoding covers the slash as well, so a value always stays one path segment: a/b becomes
// a%2Fb. The result is pure ASCII, which makes reading it as Latin-1 exact.
QString encodedSegment(const std::string& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)));
}

} // namespace

QString playlistSubtitle(std::size_t songCount)
{
    return songCount == 0 ? AppLocalizations::playlistEmptySubtitle() : AppLocalizations::playlistSongs(qint64(songCount));
}

// Each part is added only when the track has it, so the separator never stands beside a gap, and a
// track with none of them gives an empty string. The tempo is rounded to a whole number, 127.6 to
// 128.
QString playlistItemDetails(const protocol::Track& track)
{
    QStringList parts;
    if (track.artist() && !track.artist()->empty())
        parts << isolatedRun(QString::fromStdString(*track.artist()));
    if (track.durationMs())
        parts << formatLibraryDuration(*track.durationMs());
    if (const std::optional<double> bpm = TrackCommon::sourceBpm(track))
        parts << bidiIsolateValue(int(std::round(*bpm)));
    return parts.join(AppLocalizations::playlistDetailsSeparator());
}

// An empty result means there is nothing to save, which is also the answer for an old index
// outside the list. `newIndex` is passed on without a check here. The returned positions belong to
// the ids beside them, and the playlist itself stays unchanged.
std::vector<PlaylistPositionChange> playlistReorderChanges(const protocol::Playlist& playlist, int oldIndex, int newIndex)
{
    const protocol::PtrList<protocol::PlaylistItem>& items = playlist.items();
    const int count = int(items.size());
    if (oldIndex < 0 || oldIndex >= count)
        return {};
    // A lone song has nowhere to go, so its present position is returned as the one change.
    if (count == 1)
        return {{items[0]->id(), items[0]->position()}};
    std::vector<double> positions;
    positions.reserve(items.size());
    for (const auto& item : items)
        positions.push_back(item->position());
    // When a single new position is enough, only the moved song is written: moving index 3 of five
    // songs gives one change with the fourth song's id. Otherwise the renumbering below supplies
    // the changes, whose indices refer to the songs in their order before the move, the same order
    // as `positions`.
    if (const std::optional<double> position = reorderSortOrder(oldIndex, positions, newIndex))
        return {{items[std::size_t(oldIndex)]->id(), *position}};
    std::vector<PlaylistPositionChange> changes;
    for (const auto& [index, position] : renumberedSortOrders(oldIndex, positions, newIndex))
        changes.push_back({items[std::size_t(index)]->id(), position});
    return changes;
}

QString playlistPlayedText(const PlaylistPlayResult& result)
{
    return result.skipped == 0 ? AppLocalizations::playlistPlayed(result.appended)
                               : AppLocalizations::playlistPlayedSkipping(result.appended, result.skipped);
}

// Tests the same count as playlistPlayedText, so five songs added and two skipped give both the
// longer text and a warning.
bool playlistPlayedWarns(const PlaylistPlayResult& result)
{
    return result.skipped > 0;
}

// The kind is compared along with the id, so a source of another kind does not match. An item
// without a random source never matches.
bool isRandomFromPlaylist(const protocol::QueueItem& item, const std::string& playlistId)
{
    const auto& source = item.randomSource();
    return source && source->kind() == protocol::QueueRandomSourceKind::playlist && source->playlistId() == playlistId;
}

// A pool is recognised by its label alone, so the label must be the exact text the entry was added
// with.
bool isRandomFromPool(const protocol::QueueItem& item, const std::string& label)
{
    const auto& source = item.randomSource();
    return source && source->kind() == protocol::QueueRandomSourceKind::trackPool && source->label() == label;
}

QString streamingSubtitle(std::size_t songCount, std::int64_t skipped, const QString& service)
{
    // An empty playlist gets its own text, without the service and without the skipped count.
    if (songCount == 0)
        return AppLocalizations::streamingEmptyPlaylist();
    QString text = AppLocalizations::playlistSongs(qint64(songCount)) + AppLocalizations::playlistDetailsSeparator() + service;
    if (skipped >= 1)
        text += AppLocalizations::streamingUnavailable(skipped);
    return text;
}

QString streamingSongDetails(const StreamingSong& song)
{
    // Without an artist the whole line stays empty, duration included.
    if (song.artist.isEmpty())
        return {};
    return isolatedRun(song.artist) + AppLocalizations::playlistDetailsSeparator() + formatLibraryDuration(song.durationMs);
}

// Storefront us and id 123 give the path us/song/song/123.
QString appleMusicSongAddress(const std::string& storefront, const std::string& songId)
{
    return kAppleMusicWeb + encodedSegment(storefront) + QStringLiteral("/song/song/") + encodedSegment(songId);
}

// Keeps the order of the tracks and passes the skipped count through, so streamingSubtitle can
// mention it.
StreamingPlaylist appleMusicPlaylistOf(const AppleMusicPlaylistDetail& detail)
{
    StreamingPlaylist playlist{QString::fromStdString(detail.name), {}, detail.skipped};
    playlist.songs.reserve(detail.tracks.size());
    for (const AppleMusicPlaylistTrack& track : detail.tracks) {
        auto pool = std::make_shared<const protocol::RandomPoolTrack>(protocol::RandomPoolTrack({
            .source = protocol::RandomPoolTrackSource::appleMusic,
            .ref = track.storefront + ':' + track.id,
            .title = track.title,
            .artist = track.artist,
            .durationMs = track.durationMs,
            .coverUrl = track.coverUrl,
        }));
        std::optional<QString> cover;
        if (track.coverUrl)
            cover = QString::fromStdString(*track.coverUrl);
        playlist.songs.push_back({QString::fromStdString(track.title), QString::fromStdString(track.artist), track.durationMs,
                                  cover, appleMusicSongAddress(track.storefront, track.id), std::move(pool)});
    }
    return playlist;
}

} // namespace fc::screens
