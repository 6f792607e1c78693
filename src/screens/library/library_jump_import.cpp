// The ways into the library screen from elsewhere: a folder jump from another screen, and a link to
// import, waiting in the pending holder or pasted into the import sheet.
#include "screens/library/library_screen.h"

#include "util/detached_task.h"

namespace fc::screens {

void LibraryScreen::onFolderJump()
{
    // While the screen cannot act the request stays pending, for this screen later or the next one.
    if (!canUseRef())
        return;
    const std::optional<LibraryFolderJump> request = m_in.folderJump.take();
    if (!request)
        return;
    const std::optional<std::string> own = ownUserId();
    const std::optional<std::string> owner = request->ownerId && request->ownerId != own ? request->ownerId : std::nullopt;
    // A new owner clears the owner-scoped state and refetches through the owner's subscription.
    if (m_in.viewedOwner.value() != owner)
        m_in.viewedOwner.set(owner);
    m_selection.exit();
    clearSearch();
    m_tab = LibraryTab::library;
    openFolder(request->folderId, std::nullopt);
}

void LibraryScreen::maybeConsumePendingUrl()
{
    if (!canUseRef() || busy())
        return;
    const std::optional<QString> link = m_in.pendingImportUrl.value();
    if (!link || !api())
        return;
    m_in.pendingImportUrl.set(std::nullopt);
    startDetached(importFromUrl(false, link), QStringLiteral("import from a link"));
}

QCoro::Task<> LibraryScreen::importFromUrl(bool readClipboard, std::optional<QString> url)
{
    if (!api())
        co_return;
    // A link lands in the own library whichever library is shown (the server's import takes no
    // owner): only its folders are offered, and the open folder is the first choice only there.
    protocol::PtrList<protocol::Folder> folders;
    if (const auto& own = m_in.actions.library.value())
        folders = own->folders();
    LinkImportInputs inputs = m_in.import;
    inputs.openLinkedAccounts = [guard = QPointer<LibraryScreen>(this)](QWidget*) {
        if (guard)
            guard->promptLinkPlatform({});
    };
    // While the loading state stands in for a library, the open folder is the wanted owner's.
    const std::optional<std::string>& wanted = m_in.viewedOwner.value();
    const bool own = m_viewState ? m_viewState->isOwn : !wanted || wanted == ownUserId();
    std::optional<std::string> fallback = own ? m_folderId : std::nullopt;
    // The flow checks that the screen and its actions are still there after every wait.
    co_await importFromLink(this, *m_actions, std::move(inputs), std::move(folders), std::move(fallback), std::move(url),
                            readClipboard);
}

void LibraryScreen::importFromUrlDialog()
{
    startDetached(importFromUrl(true), QStringLiteral("import from a link"));
}

void LibraryScreen::promptLinkPlatform(const QString&)
{
    if (m_in.import.openLinkedAccounts)
        m_in.import.openLinkedAccounts(this);
}

} // namespace fc::screens
