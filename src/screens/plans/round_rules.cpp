/*
 * Works out play times, summaries and playability of a round's dances from the records passed in,
 * without changing them. Playability has a single verdict, reached either by a one-off folder
 * search or through a check object that keeps its folder counts between calls. Dances that fail it
 * are gathered in round order and then given a reason by the kind of their source. Dances that
 * play any song are listed apart from these, since they can be playable. The remaining functions
 * turn such results into the lines and texts shown to the user.
 */
#include "screens/plans/round_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/plans/socials/social_rules.h"
#include "util/queue_durations.h"

#include <algorithm>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::RoundSlot;
using protocol::RoundSlotSource;
using protocol::RoundSlotSourceFolder;
using protocol::RoundSlotSourcePlaylist;
using protocol::RoundSlotSourceTrack;
using protocol::RoundTemplate;

namespace {

// One verdict for both ways of finding a folder's uploads: `holdsUpload` tells whether a folder's
// subtree (none: the whole library) holds one, stopping at the first.
template <class HoldsUpload>
bool resolvableWith(const RoundSlotSource& source, const protocol::Library* library,
                    const protocol::PtrList<protocol::Playlist>& playlists, const HoldsUpload& holdsUpload)
{
    // This comes before every other test, so the folder callbacks below can rely on having a
    // library. It also lets playlist dances pass while the library is absent, even if their
    // playlist is unknown.
    if (!library)
        return true;
    if (const auto* song = dynamic_cast<const RoundSlotSourceTrack*>(&source)) {
        const auto& tracks = library->tracks();
        return std::any_of(tracks.begin(), tracks.end(), [&](const auto& track) { return track->id() == song->trackId(); });
    }
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(&source))
        return holdsUpload(folder->folderId());
    if (const auto* playlist = dynamic_cast<const RoundSlotSourcePlaylist*>(&source)) {
        const auto found = std::find_if(playlists.begin(), playlists.end(),
                                        [&](const auto& entry) { return entry->id() == playlist->playlistId(); });
        // Having one item is enough: the items themselves are not looked up in the library.
        return found != playlists.end() && !(*found)->items().empty();
    }
    // Reached only by a source of some other kind, which counts as unplayable once a library is
    // there.
    return false;
}

} // namespace

std::int64_t roundSlotPlayMs(const RoundTemplate& round, const RoundSlot& slot)
{
    // Only a missing value falls through, so a stored 0 counts as a length. With no length on the
    // dance and 100 000 on the round the result is 100 000; with neither it is 90 000.
    return slot.durationMs().value_or(round.fadeStartAtMs().value_or(kDefaultDancePlayMs));
}

std::int64_t totalRoundMs(const RoundTemplate& round)
{
    std::int64_t total = 0;
    // Two dances of 90 000 ms with breaks of 20 000 and 0 give 200 000.
    for (const auto& slot : round.slotList())
        total += roundSlotPlayMs(round, *slot) + slot->breakAfterMs();
    return total;
}

QString roundPlanSummary(const RoundTemplate& round)
{
    const auto& dances = round.slotList();
    if (dances.empty())
        return AppLocalizations::plansRoundNoDances();
    // Reading the front needs the empty case handled above. The lengths compared are the effective
    // ones, so a dance with its own 90 000 equals one that falls back to 90 000.
    const std::int64_t first = roundSlotPlayMs(round, *dances.front());
    const bool allEqual = std::all_of(dances.begin(), dances.end(),
                                      [&](const auto& slot) { return roundSlotPlayMs(round, *slot) == first; });
    const auto count = static_cast<qint64>(dances.size());
    // Breaks play no part in this choice: three dances of 90 000 read as 1:30 each whatever their
    // breaks. Dances of 90 000 and 120 000 with a 20 000 break after each come to 250 000, shown
    // as 4:10.
    if (allEqual)
        return AppLocalizations::plansRoundSummaryEach(count, formatDuration(first));
    return AppLocalizations::plansRoundSummaryTotal(count, formatDuration(totalRoundMs(round)));
}

QString roundEditorSummary(const RoundTemplate& round)
{
    if (round.slotList().empty())
        return AppLocalizations::plansRoundNoDances();
    return AppLocalizations::plansRoundSummaryTotal(static_cast<qint64>(round.slotList().size()), formatDuration(totalRoundMs(round)));
}

bool roundSlotResolvable(const RoundSlotSource& source, const protocol::Library* library,
                         const protocol::PtrList<protocol::Playlist>& playlists)
{
    // The library is dereferenced only when the callback runs, which does not happen without one.
    return resolvableWith(source, library, playlists, [library](const std::optional<std::string>& folderId) {
        return folderHoldsTracks(*library, folderId, true);
    });
}

// The playlists are kept by reference, so a temporary list must not be passed here; the library is
// kept alive by the shared pointer.
RoundSlotCheck::RoundSlotCheck(protocol::Ptr<protocol::Library> library, const protocol::PtrList<protocol::Playlist>& playlists)
    : m_library(std::move(library))
    , m_playlists(playlists)
{
}

bool RoundSlotCheck::resolvable(const RoundSlotSource& source) const
{
    return resolvableWith(source, m_library.get(), m_playlists, [this](const std::optional<std::string>& folderId) {
        // The counter is made on demand, so a round with only songs and playlists never builds it.
        // It is then reused for the life of the check, so a changed library needs a new check.
        if (!m_uploads)
            m_uploads.emplace(m_library, true);
        return m_uploads->hasAny(folderId);
    });
}

QString roundDanceLabel(const RoundSlotSource& source, const protocol::Library* library,
                        const protocol::PtrList<protocol::Playlist>& playlists)
{
    const auto* song = dynamic_cast<const RoundSlotSourceTrack*>(&source);
    if (!song)
        return deriveDanceLabel(source, library, playlists); // folders and playlists as a social's dance names them
    if (library) {
        for (const auto& track : library->tracks())
            if (track->id() == song->trackId())
                return QString::fromStdString(track->title());
    }
    // Reached for a song without a library as well as for an id that is not among its tracks.
    return l10n::RoundTexts::newDanceLabel();
}

bool roundSlotPlaysAnySong(const RoundSlot& slot)
{
    const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(slot.source().get());
    return folder && !folder->folderId();
}

bool roundSlotFolderGone(const RoundSlotSource& source, const protocol::Library* library)
{
    const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(&source);
    if (!folder || !folder->folderId() || !library)
        return false;
    const std::string& id = *folder->folderId();
    // Null entries in the folder list are skipped, not taken as a match.
    return std::none_of(library->folders().begin(), library->folders().end(), [&id](const auto& f) { return f && f->id() == id; });
}

// Expects a source already judged unplayable: it goes by the kind of source and does not test
// again whether a song can be found.
QString roundSlotInvalidReason(const RoundSlotSource& source, const protocol::Library* library)
{
    if (dynamic_cast<const RoundSlotSourceTrack*>(&source))
        return AppLocalizations::roundSlotMissingTrack();
    if (dynamic_cast<const RoundSlotSourcePlaylist*>(&source))
        return AppLocalizations::roundSlotEmptyPlaylist();
    // Must precede the empty-folder text, which would otherwise be given for a deleted folder too.
    if (roundSlotFolderGone(source, library))
        return l10n::RoundTexts::folderGone();
    return AppLocalizations::roundSlotEmptyFolder();
}

// The result shares the round's slots and does not copy them. If the check has no library, the
// list is empty.
std::vector<protocol::Ptr<RoundSlot>> unplayableSlots(const RoundTemplate& round, const RoundSlotCheck& check)
{
    std::vector<protocol::Ptr<RoundSlot>> unplayable;
    for (const auto& slot : round.slotList()) {
        if (!check.resolvable(*slot->source()))
            unplayable.push_back(slot);
    }
    return unplayable;
}

// Such a dance can also be among the unplayable ones, when the whole library holds no upload.
QStringList anySongLabels(const RoundTemplate& round)
{
    QStringList labels;
    for (const auto& slot : round.slotList()) {
        if (roundSlotPlaysAnySong(*slot))
            labels << QString::fromStdString(slot->label());
    }
    return labels;
}

// Pass the library the dances were checked against, or a reason may not fit the verdict.
QStringList roundNotReadyLines(const std::vector<protocol::Ptr<RoundSlot>>& unplayable, const protocol::Library* library)
{
    QStringList lines;
    for (const auto& slot : unplayable)
        lines << AppLocalizations::planNotReadyDanceLine(QString::fromStdString(slot->label()),
                                                         roundSlotInvalidReason(*slot->source(), library));
    return lines;
}

QStringList roundRefusalLines(const std::vector<RoundSlotWarning>& warnings)
{
    if (warnings.empty())
        return {AppLocalizations::roundNothingPlayable()};
    QStringList lines;
    for (const RoundSlotWarning& warning : warnings)
        lines << AppLocalizations::planNotReadyLine(warning.describe());
    return lines;
}

QString roundAnySongBody(const QStringList& labels)
{
    // For Waltz and Tango the text receives "Waltz, Tango" and the count 2.
    return AppLocalizations::roundAnySongConfirmBody(labels.join(QStringLiteral(", ")), labels.size());
}

} // namespace fc::screens
