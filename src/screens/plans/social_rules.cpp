/*
 * Turns a stored social and its dances into what the settings sheets and summary lines show, and
 * turns edited drafts back into change sets. Nothing here keeps state: each function works only
 * from its arguments, and a null library means it has not arrived yet. danceCapMode reads the
 * length mode out of two optional fields and danceSettingsChanges writes the same encoding back,
 * so the two must be changed together. danceSummary gathers the weight, source and length helpers
 * into one row, which plainText and richText then render.
 */
#include "screens/plans/social_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/social_texts.h"
#include "util/library/bidi.h"
#include "util/library/library_tree.h"
#include "util/queue_durations.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::SocialTexts;
using protocol::Library;
using protocol::Playlist;
using protocol::PtrList;
using protocol::RoundSlotSource;
using protocol::RoundSlotSourceFolder;
using protocol::RoundSlotSourcePlaylist;
using protocol::RoundSlotSourceTrack;
using protocol::SocialSlot;
using protocol::SocialTemplate;

namespace {

// The result points into the list and is not owned, so it must not outlive the list's entry. Null
// entries are skipped, and the first match wins when an id occurs twice.
const Playlist* findPlaylist(const PtrList<Playlist>& playlists, const std::string& id)
{
    const auto found = std::find_if(playlists.begin(), playlists.end(), [&](const auto& p) { return p && p->id() == id; });
    return found == playlists.end() ? nullptr : found->get();
}

// Same contract as findPlaylist: a borrowed pointer, or null when no folder has the id.
const protocol::Folder* findFolder(const Library& library, const std::string& id)
{
    const auto& folders = library.folders();
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f && f->id() == id; });
    return found == folders.end() ? nullptr : found->get();
}

// Every space a no-break space, so the piece never breaks across lines.
QString unbroken(QString text)
{
    return text.replace(QLatin1Char(' '), QChar(0x00A0));
}

} // namespace

DanceCapMode danceCapMode(const SocialSlot& slot)
{
    // The play time is tested first, so a dance with a play time of 90000 and a fade of 0 is
    // custom, not a full song.
    if (slot.durationMs())
        return DanceCapMode::custom;
    // Comparing with an optional holding 0 keeps an absent fade apart from a stored 0: the absent
    // one is unequal and falls through to inherit. So does a fade of 3000 without a play time.
    if (slot.fadeDurationMs() == std::optional<std::int64_t>(0))
        return DanceCapMode::fullSong;
    return DanceCapMode::inherit;
}

std::int64_t danceWeight(const SocialSlot& slot)
{
    return slot.weight().value_or(1);
}

DanceSettingsDraft danceSettingsDraft(const SocialTemplate& social, const SocialSlot& slot)
{
    DanceSettingsDraft draft;
    draft.source = slot.source();
    // The stored weight can lie outside the sheet's range: 5 opens as 3, and 0 opens as 1.
    // Clamping happens in 64 bits, so narrowing to int cannot overflow.
    draft.weight = int(std::clamp<std::int64_t>(danceWeight(slot), 1, 3));
    draft.tempoOn = slot.targetBpm().has_value();
    draft.tempo = slot.targetBpm().value_or(kSocialDefaultTempo);
    draft.mode = danceCapMode(slot);
    // Three steps of fallback: the dance's 90000 wins over the social's 180000, which wins over
    // the default 150000. The slider gets a value in each mode, so switching the sheet to custom
    // has somewhere to start.
    draft.playMs = slot.durationMs().value_or(social.defaultDurationMs().value_or(kSocialDefaultPlayMs));
    const auto ownFade = slot.fadeDurationMs();
    // For a full-song dance the stored 0 is passed over, and the fade slider starts at the
    // social's fade or 5000.
    draft.fadeMs = ownFade && *ownFade != 0 ? *ownFade : social.fadeDurationMs().value_or(kSocialDefaultFadeMs);
    return draft;
}

SocialSlotChanges danceSettingsChanges(const SocialSlot& slot, const DanceSettingsDraft& draft)
{
    SocialSlotChanges changes;
    // Sources are compared by kind and id through sameSource, because comparing the pointers would
    // report a change for two objects that name the same folder.
    if (draft.source && slot.source() && !sameSource(*draft.source, *slot.source()))
        changes.source = draft.source;
    if (draft.weight != danceWeight(slot))
        changes.weight = draft.weight;
    // An active tempo is sent even when unchanged, as a whole number: 127.5 goes out as 128. When
    // it is off, a clear is sent only if a tempo was stored.
    if (draft.tempoOn)
        changes.targetBpm = std::round(draft.tempo);
    else if (slot.targetBpm())
        changes.clearTargetBpm = true;
    // Each case settles both length fields, since a leftover from the previous mode would make
    // danceCapMode read back the wrong one.
    switch (draft.mode) {
    case DanceCapMode::custom:
        changes.durationMs = draft.playMs;
        changes.fadeDurationMs = draft.fadeMs;
        break;
    case DanceCapMode::fullSong:
        // The play time has to go as well as the fade being 0, because a remaining play time would
        // take precedence and read back as custom.
        changes.clearDuration = true;
        changes.fadeDurationMs = 0;
        break;
    case DanceCapMode::inherit:
        changes.clearDuration = true;
        changes.clearFadeDuration = true;
        break;
    }
    return changes;
}

SocialCapDraft socialCapDraft(const SocialTemplate& social)
{
    return {.capOn = social.defaultDurationMs().has_value(),
            .playMs = social.defaultDurationMs().value_or(kSocialDefaultPlayMs),
            .fadeMs = social.fadeDurationMs().value_or(kSocialDefaultFadeMs)};
}

// Switching the cap off drops the fade too, so socialCapDraft next opens with both defaults rather
// than the values used before.
SocialChanges socialCapChanges(const SocialCapDraft& draft)
{
    SocialChanges changes;
    if (draft.capOn) {
        changes.defaultDurationMs = draft.playMs;
        changes.fadeDurationMs = draft.fadeMs;
    } else {
        changes.clearDefaultDuration = true;
        changes.clearFadeDuration = true;
    }
    return changes;
}

bool sameSource(const RoundSlotSource& a, const RoundSlotSource& b)
{
    // When the kinds differ, the inner cast fails and control falls through the remaining tests to
    // false.
    if (const auto* fa = dynamic_cast<const RoundSlotSourceFolder*>(&a))
        if (const auto* fb = dynamic_cast<const RoundSlotSourceFolder*>(&b))
            return fa->folderId() == fb->folderId();
    if (const auto* pa = dynamic_cast<const RoundSlotSourcePlaylist*>(&a))
        if (const auto* pb = dynamic_cast<const RoundSlotSourcePlaylist*>(&b))
            return pa->playlistId() == pb->playlistId();
    if (const auto* ta = dynamic_cast<const RoundSlotSourceTrack*>(&a))
        if (const auto* tb = dynamic_cast<const RoundSlotSourceTrack*>(&b))
            return ta->trackId() == tb->trackId();
    return false;
}

bool socialDanceResolvable(const RoundSlotSource& source, const Library* library, const PtrList<Playlist>& playlists)
{
    // This comes before the look at the source's kind, so without a library even a playlist or a
    // single song passes.
    if (!library)
        return true;
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(&source))
        return folderHoldsTracks(*library, folder->folderId(), false);
    if (const auto* playlist = dynamic_cast<const RoundSlotSourcePlaylist*>(&source)) {
        const Playlist* found = findPlaylist(playlists, playlist->playlistId());
        // A playlist that is not in the list counts the same as an empty one: neither can deal a
        // song.
        return found && !found->items().empty();
    }
    return false; // a single song never deals
}

DanceSourceText danceSource(const QString& label, const RoundSlotSource& source, const Library* library,
                            const PtrList<Playlist>& playlists, bool shortForm)
{
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(&source)) {
        // A folder source without an id stands for the whole library, so there is nothing to look
        // up and the id must not be dereferenced.
        const protocol::Folder* found = library && folder->folderId() ? findFolder(*library, *folder->folderId()) : nullptr;
        const QString name = found ? QString::fromStdString(found->name()) : SocialTexts::wholeLibrary();
        // No count can be made without the library, so the name stands alone, even in the short
        // form.
        if (!library)
            return {socialIcons::kFolder, name};
        const QString count = AppLocalizations::roundDanceSongs(countTracksInFolder(*library, folder->folderId(), false));
        // With the label "Salsa " and a folder named "salsa" both sides become "salsa", and only
        // the song count is shown, as the row already carries the name.
        if (shortForm && name.trimmed().toLower() == label.trimmed().toLower())
            return {socialIcons::kFolder, count};
        return {socialIcons::kFolder, AppLocalizations::roundDanceSource(name, count)};
    }
    // Playlists need no library, and shortForm has no effect on them: the name is given with the
    // count even when it equals the label.
    if (const auto* playlist = dynamic_cast<const RoundSlotSourcePlaylist*>(&source)) {
        const Playlist* found = findPlaylist(playlists, playlist->playlistId());
        if (!found)
            return {socialIcons::kQueueMusic, SocialTexts::playlistMissing()};
        return {socialIcons::kQueueMusic, AppLocalizations::roundDanceSource(QString::fromStdString(found->name()),
                                                                             AppLocalizations::roundDanceSongs(qint64(found->items().size())))};
    }
    return {socialIcons::kMusicNote, SocialTexts::songMissing()};
}

QString deriveDanceLabel(const RoundSlotSource& source, const Library* library, const PtrList<Playlist>& playlists)
{
    if (const auto* folder = dynamic_cast<const RoundSlotSourceFolder*>(&source)) {
        // Checked before the missing id, so until the library arrives a whole-library source also
        // gets the default label.
        if (!library)
            return SocialTexts::defaultDanceLabel();
        if (!folder->folderId())
            return AppLocalizations::pickerLibraryName();
        const protocol::Folder* found = findFolder(*library, *folder->folderId());
        return found ? QString::fromStdString(found->name()) : SocialTexts::defaultDanceLabel();
    }
    if (const auto* playlist = dynamic_cast<const RoundSlotSourcePlaylist*>(&source)) {
        const Playlist* found = findPlaylist(playlists, playlist->playlistId());
        return found ? QString::fromStdString(found->name()) : SocialTexts::defaultDanceLabel();
    }
    return SocialTexts::defaultDanceLabel();
}

QString socialPlanSummary(const SocialTemplate& social)
{
    return AppLocalizations::plansSocialSummary(qint64(social.slotList().size()));
}

QString socialSummary(const SocialTemplate& social)
{
    const auto count = qint64(social.slotList().size());
    // Only the social's own cap decides this line; dances with their own length do not change it.
    if (!social.defaultDurationMs())
        return SocialTexts::summaryFullSongs(count);
    return SocialTexts::summaryPlayFor(count, formatDuration(*social.defaultDurationMs()));
}

QString danceLengthLabel(const SocialTemplate& social, const SocialSlot& slot)
{
    if (slot.durationMs())
        return AppLocalizations::roundPlayFor(formatDuration(*slot.durationMs()));
    // The marker is tested before the social's cap is used, so a dance marked for full songs keeps
    // its label in a social capped at 150000.
    if (slot.fadeDurationMs() == std::optional<std::int64_t>(0) || !social.defaultDurationMs())
        return SocialTexts::fullSong();
    return AppLocalizations::roundPlayFor(formatDuration(*social.defaultDurationMs()));
}

QString socialCapLabel(const SocialTemplate& social)
{
    if (!social.defaultDurationMs())
        return AppLocalizations::playbackFullSongs();
    return AppLocalizations::roundPlayFor(formatDuration(*social.defaultDurationMs()));
}

DanceSummary danceSummary(const SocialTemplate& social, const SocialSlot& slot, const Library* library,
                          const PtrList<Playlist>& playlists)
{
    DanceSummary summary;
    // A dance without a source leaves the icon at 0 and the source text empty; the pieces below
    // are still filled in.
    if (slot.source()) {
        const DanceSourceText source = danceSource(QString::fromStdString(slot.label()), *slot.source(), library, playlists, true);
        summary.icon = source.icon;
        summary.source = source.text;
    }
    const std::int64_t weight = danceWeight(slot);
    // The weight is shown as stored, not clamped as in the sheet. Absent and 1 both mean the
    // normal share, so they add no piece.
    if (weight > 1)
        summary.pieces.append({unbroken(AppLocalizations::socialDanceWeight(weight)), true});
    if (slot.targetBpm())
        summary.pieces.append({unbroken(bidiIsolateValue(int(std::lround(*slot.targetBpm())))), true});
    // A fade alone already counts as the dance's own setting, so a full-song dance has its length
    // emphasised although it stores no play time.
    const bool ownLength = slot.durationMs() || slot.fadeDurationMs();
    // This piece is added unconditionally, so a summary has at least one piece, and the length is
    // the last.
    summary.pieces.append({unbroken(danceLengthLabel(social, slot)), ownLength});
    return summary;
}

QString DanceSummary::plainText() const
{
    // The source names a folder: each part is one directional run.
    QString text = isolatedRun(source);
    for (const auto& piece : pieces)
        text += QStringLiteral(" \u00b7 ") + isolatedRun(piece.text);
    return text;
}

QString DanceSummary::richText(const QString& emphasisColor) const
{
    // Folder and playlist names are free text, so they are escaped before entering the markup; a
    // name like "A & B <live>" then appears literally.
    QString text = isolatedRun(source).toHtmlEscaped();
    for (const auto& piece : pieces) {
        text += QStringLiteral(" \u00b7 ");
        // The separator is added before the span opens, so it keeps the surrounding colour. The
        // two-argument arg fills both places in one pass, so a "%1" inside a piece's text is not
        // replaced.
        if (piece.emphasised)
            text += QStringLiteral("<span style=\"color:%1; font-weight:600\">%2</span>").arg(emphasisColor, isolatedRun(piece.text).toHtmlEscaped());
        else
            text += isolatedRun(piece.text).toHtmlEscaped();
    }
    return text;
}

} // namespace fc::screens
