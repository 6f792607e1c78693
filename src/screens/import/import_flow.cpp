/*
 * Runs an import as one coroutine with two waits: first for the sheet's request, then for the
 * library actions to carry it out. The outcome is a variant, and its type picks between a notice,
 * an error notice and the linked accounts page. Window and actions may be destroyed during a wait,
 * so both are held weakly and tested afterwards.
 */
#include "screens/import/import_flow.h"

#include "actions/library_actions.h"
#include "l10n/import_texts.h"
#include "ui/overlays/notices.h"
#include "util/library/import_link.h"

#include <QPointer>

namespace fc::screens {

using l10n::ImportTexts;

QCoro::Task<> importFromLink(QWidget* from, LibraryActions& actions, LinkImportInputs inputs,
                             protocol::PtrList<protocol::Folder> folders, std::optional<std::string> folderId,
                             std::optional<QString> link, bool readClipboard)
{
    const QPointer<QWidget> guard(from);
    const QPointer<LibraryActions> runner(&actions);
    if (!actions.hasService())
        co_return;
    const std::optional<ImportRequest> request =
        co_await showImportSheet(from, inputs.sheet, std::move(folderId), std::move(folders), std::move(link), readClipboard);
    // Leaving the sheet without a request ends here with no notice.
    if (!request || !guard || !runner)
        co_return;
    // Named values: awaited calls take no temporaries.
    std::optional<QString> newFolderName = request->newFolderName;
    ImportTarget target = request->target;
    QString url = request->url;
    const LibraryImportOutcome outcome =
        co_await runner->importFromUrl(request->keepInSync, std::move(newFolderName), std::move(target), std::move(url));
    // Only the window matters now, as the outcome is held by value. If it is gone, the import has
    // already run and just its notice is dropped.
    if (!guard)
        co_return;
    if (const auto* done = std::get_if<LibraryImportDone>(&outcome))
        ui::showAppSnackBar(guard, done->message);
    else if (std::holds_alternative<LibraryImportNeedsLink>(outcome)) {
        // The callback is optional; calling an empty std::function would throw.
        if (inputs.openLinkedAccounts)
            inputs.openLinkedAccounts(guard);
    } else if (const auto* missing = std::get_if<LibraryImportNotConfigured>(&outcome))
        ui::showAppSnackBar(guard, ImportTexts::notConfigured(importPlatformDisplayName(missing->platform)), {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
    else if (const auto* rejected = std::get_if<LibraryImportRejected>(&outcome))
        ui::showAppSnackBar(guard, rejected->message, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
    // A failure was reported by the actions already.
}

} // namespace fc::screens
