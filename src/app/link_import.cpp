#include "app/link_import.h"

#include "actions/library_actions.h"
#include "app/account_pages.h"
#include "app/app_context.h"
#include "ui/navigation/route_stack.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"

#include <QPointer>

#include <memory>

namespace fc::app {

namespace {

QCoro::Task<> runLinkImport(AppContext& context, QPointer<QWidget> from)
{
    // The actions' failures are told in the window the import started from, while it is there.
    auto actions = std::make_shared<LibraryActions>(context.libraryActionInputs(), [from](const QString& text) {
        if (from)
            ui::showAppSnackBar(from, text, {.actionLabel = std::nullopt, .onAction = {}, .tone = ui::AppToast::error});
    });
    protocol::PtrList<protocol::Folder> folders;
    if (const auto& library = context.library().value())
        folders = library->folders();
    // A named value: awaited calls take no temporaries.
    screens::LinkImportInputs inputs = linkImportInputs(context);
    co_await screens::importFromLink(from, *actions, std::move(inputs), std::move(folders), std::nullopt, std::nullopt, true);
}

} // namespace

screens::LinkImportInputs linkImportInputs(AppContext& context)
{
    return {.sheet = {.room = context.room(),
                      .connection = context.connection(),
                      .lastImportFolder = context.lastImportFolder(),
                      .readClipboard = &screens::readSystemClipboard},
            .openLinkedAccounts = [&context](QWidget* from) {
                if (ui::RouteStack* stack = ui::RouteStack::of(from))
                    pushLinkedAccountsPage(context, *stack);
            }};
}

void startLinkImport(AppContext& context, QWidget* from)
{
    startDetached(runLinkImport(context, from), QStringLiteral("import from a link"));
}

} // namespace fc::app
