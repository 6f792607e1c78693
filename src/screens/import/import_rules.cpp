/*
 * Turns the sheet's state into answers, texts and the final request, with functions that keep
 * nothing between calls. The link checks go through parseImportUrl, so the Import button, the
 * error text and the paste filter agree on what counts as a link. buildImportRequest does not
 * refuse a bad state itself: importEnabled has to hold for the same state and room first.
 */
#include "screens/import/import_rules.h"

#include "l10n/app_localizations.h"
#include "l10n/import_texts.h"

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::ImportTexts;

bool importGoesToQueue(const ImportSheetState& state, const std::optional<QString>& roomId)
{
    return state.destination == ImportDestination::queue && roomId.has_value();
}

bool importEnabled(const ImportSheetState& state, const std::optional<QString>& roomId)
{
    if (!parseImportUrl(state.url))
        return false;
    if (state.destination == ImportDestination::queue && !roomId)
        return false;
    return !state.newFolderOpen || !state.newFolderName.trimmed().isEmpty();
}

ImportRequest buildImportRequest(const ImportSheetState& state, const std::optional<QString>& roomId)
{
    ImportRequest request;
    request.url = state.url.trimmed();
    // The early return drops the folder, the new folder's name and the sync choice, which the
    // state may still hold from before the switch to the queue. A queue without a room would fall
    // through to the library; importEnabled refuses that case.
    if (importGoesToQueue(state, roomId)) {
        request.target = ImportTargetQueue{*roomId};
        return request;
    }
    std::optional<QString> folder;
    if (state.folderId)
        folder = QString::fromStdString(*state.folderId);
    request.target = ImportTargetLibrary{folder};
    // The state keeps the switch's value when the link changes, so the link is checked again here.
    request.keepInSync = state.keepInSync && offersKeepInSync(parseImportUrl(request.url));
    if (state.newFolderOpen && !state.newFolderName.trimmed().isEmpty())
        request.newFolderName = state.newFolderName.trimmed();
    return request;
}

bool offersKeepInSync(const std::optional<ImportLink>& link)
{
    return link && link->platform == ImportPlatform::spotify && link->kind == ImportKind::playlist;
}

std::optional<QString> importLinkError(const QString& url)
{
    // A blank field is not an error, so a freshly opened sheet shows none.
    if (url.trimmed().isEmpty() || parseImportUrl(url))
        return std::nullopt;
    return ImportTexts::notALink();
}

QString importDetectedText(const ImportLink& link, ImportDestination destination)
{
    QString text = l10n::AppLocalizations::importDetected(importPlatformName(link.platform), importKindWord(link.kind));
    if (link.kind != ImportKind::song && destination == ImportDestination::library)
        text += QStringLiteral(" \u00b7 ") + ImportTexts::ownFolderNote();
    return text;
}

std::optional<QString> importPasteText(const QString& clipboard)
{
    const QString text = clipboard.trimmed();
    if (!parseImportUrl(text))
        return std::nullopt;
    return text;
}

std::optional<std::string> importPreselection(const std::optional<std::string>& remembered,
                                              const std::optional<std::string>& callerFolder,
                                              const protocol::PtrList<protocol::Folder>& folders)
{
    const auto offered = [&folders](const std::optional<std::string>& id) {
        // An id that is no longer among the folders counts as not offered, so a deleted folder is
        // passed over.
        return id && std::any_of(folders.begin(), folders.end(), [&id](const auto& folder) { return folder->id() == *id; });
    };
    if (offered(remembered))
        return remembered;
    if (offered(callerFolder))
        return callerFolder;
    return std::nullopt;
}

int importTreeHeight(int windowHeight)
{
    // A window 400 high gives 120, raised to 160; 600 gives 180; 1200 gives 360, lowered to 320.
    return std::clamp(int(std::lround(windowHeight * 0.3)), 160, 320);
}

} // namespace fc::screens
