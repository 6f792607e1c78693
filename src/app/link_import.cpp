/*
 * Fills the link import's inputs from the application context: the sheet's own values, and the
 * action that leads to the linked accounts page.
 */
#include "app/link_import.h"

#include "app/account_pages.h"
#include "app/app_context.h"
#include "ui/navigation/route_stack.h"

namespace fc::app {

screens::LinkImportInputs linkImportInputs(AppContext& context)
{
    return {.sheet = {.room = context.room(),
                      .connection = context.connection(),
                      .lastImportFolder = context.lastImportFolder(),
                      .readClipboard = &screens::readSystemClipboard},
            .openLinkedAccounts = [&context](QWidget* from) {
                // A widget outside a route stack has nowhere to push the page, so the request is
                // dropped.
                if (ui::RouteStack* stack = ui::RouteStack::of(from))
                    pushLinkedAccountsPage(context, *stack);
            }};
}

} // namespace fc::app
