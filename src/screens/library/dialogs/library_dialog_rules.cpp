/*
 * Computes what the library dialogs show and send from plain values, without touching a widget.
 * Apart from TapTempo, which keeps its taps between calls, the functions hold no state. The folder
 * art part works on a draft passed by value: it starts from a folder, each change returns a new
 * copy, and the query functions read the draft and the folder side by side. Saving compares the
 * two again and yields an ordered list of calls, which the caller has to carry out.
 */
#include "screens/library/dialogs/library_dialog_rules.h"

#include "l10n/library_dialog_texts.h"
#include "ui/art/art_text.h"
#include "util/library/track_ext.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <map>

namespace fc::screens {

using l10n::LibraryDialogTexts;
using protocol::Folder;
using protocol::PtrList;
using protocol::Track;

// ---- tempos ----

QString formatBpm(double bpm)
{
    // Rounding comes before the whole-number test: 127.96 becomes 1280 tenths and prints "128",
    // where testing the raw value would give "128.0".
    const double tenths = std::round(bpm * 10); // std::round takes halves away from zero
    if (std::fmod(tenths, 10) == 0)
        return QString::number(static_cast<long long>(tenths / 10));
    return QString::number(tenths / 10, 'f', 1);
}

std::optional<double> parsedBpm(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // NaN compares false with both bounds, so the range tests alone would let it through; isfinite
    // stops it.
    if (!ok || !std::isfinite(value) || value < kMinBpm || value > kMaxBpm)
        return std::nullopt;
    return value;
}

std::optional<double> TapTempo::tap(std::int64_t instantUs)
{
    // The gap is taken from the latest tap, not the first, so a series may run longer than
    // kResetAfterUs as long as no single pause does.
    if (!m_taps.empty() && instantUs - m_taps.back() > kResetAfterUs)
        m_taps.clear();
    m_taps.push_back(instantUs);
    // Each call adds one tap, so dropping the oldest one is enough to keep the limit. Nine kept
    // taps give eight intervals.
    if (m_taps.size() > std::size_t(kKeptTaps))
        m_taps.erase(m_taps.begin());
    if (m_taps.size() < 2)
        return std::nullopt;
    // Taps at 0, 500000 and 1000000 µs span 1000 ms, and two intervals give 2 * 60000 / 1000 =
    // 120.
    const std::int64_t spanMs = (m_taps.back() - m_taps.front()) / 1000;
    // Two taps within one millisecond would divide by zero, and an instant before the first tap
    // would give a negative tempo.
    if (spanMs <= 0)
        return kMaxBpm;
    const double bpm = double(m_taps.size() - 1) * 60000.0 / double(spanMs);
    return std::clamp(bpm, kMinBpm, kMaxBpm);
}

double clampTargetBpm(double bpm) { return std::clamp(bpm, kMinTargetBpm, kMaxTargetBpm); }

double folderTargetStart(const Folder& folder) { return clampTargetBpm(folder.targetBpm().value_or(120)); }

double trackTargetStart(const Track& song)
{
    // A stored target is clamped too, so a value of 240 starts the dialog at 220.
    if (song.targetBpm())
        return clampTargetBpm(*song.targetBpm());
    return clampTargetBpm(TrackCommon::sourceBpm(song).value_or(120));
}

// At an end of the range a step outwards changes nothing: 220 plus 1 stays 220.
double nudgedTarget(double value, int step) { return clampTargetBpm(value + step); }

// ---- destination folders ----

PtrList<Folder> withoutSubtree(const PtrList<Folder>& candidates, const std::optional<std::string>& excluded)
{
    if (!excluded)
        return candidates;
    // The set starts with the excluded id even if no candidate has it, so children listed under it
    // still go.
    std::unordered_set<std::string> out{*excluded};
    // Passes until one adds nothing, so a child listed before its parent is found on the next pass.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& folder : candidates) {
            // The insertion reports true only for an id not yet in the set. Each folder can
            // therefore trigger one more pass at most once, and the loop ends even if parent ids
            // form a circle.
            if (folder->parentId() && out.contains(*folder->parentId()) && out.insert(folder->id()).second)
                grew = true;
        }
    }
    PtrList<Folder> kept;
    for (const auto& folder : candidates)
        if (!out.contains(folder->id()))
            kept.push_back(folder);
    return kept;
}

std::vector<TreePickerRow> treePickerRows(const FolderTree& tree, const std::unordered_set<std::string>& expanded)
{
    std::vector<TreePickerRow> rows;
    rows.push_back({.depth = 0, .folderId = std::nullopt, .label = LibraryDialogTexts::libraryTopLevel()});
    const auto isOpen = [&expanded](const std::string& id) { return expanded.contains(id); };
    for (const FolderTreeRow& entry : tree.rows(isOpen, 1)) {
        // A folder without children is not marked expanded, even while its id is still in the
        // expanded set.
        rows.push_back({.depth = entry.depth,
                        .folderId = entry.folder->id(),
                        .label = QString::fromStdString(entry.folder->name()),
                        .hasChildren = entry.hasChildren,
                        .expanded = entry.hasChildren && expanded.contains(entry.folder->id())});
    }
    return rows;
}

// ---- sharing ----

FolderShareLevel shareLevelPreset(const ProfileShareSettings& profile, const std::string& folderId)
{
    for (const FolderShareGrant& grant : profile.folderGrants)
        if (grant.folderId == folderId)
            return grant.write ? FolderShareLevel::write : FolderShareLevel::read;
    return FolderShareLevel::off;
}

std::optional<bool> shareWriteFlag(FolderShareLevel level)
{
    // There is no default case, so a compiler can warn when a new level is not handled; a value
    // outside the enum falls through to none, like off.
    switch (level) {
    case FolderShareLevel::write: return true;
    case FolderShareLevel::read: return false;
    case FolderShareLevel::off: break;
    }
    return std::nullopt;
}

// ---- erasing ----

bool eraseConfirmed(const QString& text) { return text.trimmed() == LibraryDialogTexts::eraseWord(); }

// ---- dance sort ----

std::vector<DanceSortGroup> danceSortGroups(const QList<DanceSortSuggestion>& chosen)
{
    std::vector<DanceSortGroup> groups;
    std::map<QString, std::size_t> at;
    for (const DanceSortSuggestion& suggestion : chosen) {
        // The map holds indexes, not pointers, because push_back may move the groups.
        // groups.size() is the index the new group is about to get and is ignored for a known
        // folder: targets A, B, A give A with songs 1 and 3, then B with song 2.
        const auto [place, fresh] = at.try_emplace(suggestion.folderId, groups.size());
        if (fresh)
            groups.push_back({suggestion.folderId, {}});
        groups[place->second].songs.push_back(suggestion.track);
    }
    return groups;
}

// ---- folder art ----

quint32 artSwatchColor(double hue)
{
    // fmod keeps the sign of its first operand, hence the added turn: -30 becomes 330, and 370
    // becomes 10 + 360, then 10.
    const double wrapped = std::fmod(std::fmod(hue, 360) + 360, 360);
    return QColor::fromHslF(float(wrapped / 360), float(kSwatchSaturation), float(kSwatchLightness)).rgba();
}

FolderArtDraft FolderArtDraft::start(const Folder& folder)
{
    FolderArtDraft draft;
    draft.text = QString::fromStdString(folder.artText().value_or(std::string()));
    draft.aiText = ui::firstGraphemes(QString::fromStdString(folder.name()), kArtAiTextMax);
    draft.hue = folder.artHue();
    return draft;
}

FolderArtDraft FolderArtDraft::withPicked(PickedPicture picture) const
{
    FolderArtDraft next = *this;
    next.picked = std::move(picture);
    next.removed = false;
    next.ai = false;
    return next;
}

FolderArtDraft FolderArtDraft::withAi() const
{
    FolderArtDraft next = *this;
    next.picked.reset();
    next.removed = false;
    next.ai = true;
    return next;
}

// The flag is set even if the folder has no stored picture; folderArtSavePlan then adds no
// clearImage call.
FolderArtDraft FolderArtDraft::withRemoved() const
{
    FolderArtDraft next = *this;
    next.picked.reset();
    next.ai = false;
    next.removed = true;
    return next;
}

FolderArtDraft FolderArtDraft::withHue(std::optional<std::int64_t> chosen) const
{
    FolderArtDraft next = *this;
    next.hue = chosen;
    return next;
}

FolderArtDraft FolderArtDraft::resetToAutomatic() const
{
    FolderArtDraft next = *this;
    next.text.clear();
    next.hue.reset();
    return next.withRemoved();
}

std::optional<QString> artImageUrl(const FolderArtDraft& draft, const Folder& folder)
{
    if (draft.removed || draft.ai || !folder.artImageUrl())
        return std::nullopt;
    return QString::fromStdString(*folder.artImageUrl());
}

std::optional<protocol::FolderArtAi> artAiState(const FolderArtDraft& draft, const Folder& folder)
{
    if (draft.ai || draft.removed || draft.picked)
        return std::nullopt;
    return folder.artAi();
}

bool artIsCustom(const FolderArtDraft& draft, const Folder& folder)
{
    // The removal flag does not count as custom, so a draft from resetToAutomatic is no longer
    // custom.
    if (!draft.text.trimmed().isEmpty() || draft.hue || artImageUrl(draft, folder) || draft.picked)
        return true;
    return draft.ai;
}

ui::FolderArtSpec artPreview(const FolderArtDraft& draft, const Folder& folder, const ui::FolderArtSpec& automatic)
{
    // An empty state compares unequal to pending, so any choice about the picture also ends the
    // pending look.
    const bool pending = artAiState(draft, folder) == protocol::FolderArtAi::pending;
    return automatic.withCustom(pending, draft.hue, artImageUrl(draft, folder), draft.text);
}

std::vector<FolderArtCall> folderArtSavePlan(const FolderArtDraft& draft, const Folder& folder)
{
    std::vector<FolderArtCall> calls;
    const QString trimmed = draft.text.trimmed();
    // Blank text counts as none, so an untouched draft of a folder without art text or a picture
    // choice needs no call.
    const std::optional<QString> text = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    const std::optional<QString> stored =
        folder.artText() ? std::optional(QString::fromStdString(*folder.artText())) : std::nullopt;
    // The call carries both hue and text even if only one differs, so the unchanged one is sent
    // along with its present value.
    if (text != stored || draft.hue != folder.artHue())
        calls.push_back({.kind = FolderArtCall::Kind::setArt, .hue = draft.hue, .text = text});
    if (draft.ai) {
        const QString prompt = draft.aiText.trimmed();
        calls.push_back({.kind = FolderArtCall::Kind::requestAi, .text = prompt.isEmpty() ? std::nullopt : std::optional(prompt)});
    } else if (draft.picked) {
        calls.push_back({.kind = FolderArtCall::Kind::uploadImage,
                         .bytes = draft.picked->bytes,
                         .fileName = draft.picked->fileName.isEmpty() ? QStringLiteral("folder-art") : draft.picked->fileName});
    } else if (draft.removed && folder.artImageUrl()) {
        calls.push_back({.kind = FolderArtCall::Kind::clearImage});
    }
    return calls;
}

} // namespace fc::screens
