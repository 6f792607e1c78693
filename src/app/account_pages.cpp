/*
 * Collects the services and state holders two account screens need from the context and hands each
 * route a builder rather than a finished widget. The push runs as a detached task, so neither
 * function waits for its page. Builders and callbacks hold the context by reference, so it must
 * outlive the pages.
 */
#include "app/account_pages.h"

#include "app/app_context.h"
#include "screens/accounts/linked_accounts_screen.h"
#include "screens/sharing/library_share_settings_screen.h"
#include "ui/navigation/app_routes.h"
#include "util/detached_task.h"

namespace fc::app {

void pushLibrarySharingPage(AppContext& context, ui::RouteStack& stack)
{
    auto page = [&context](QWidget* parent) -> QWidget* {
        return new screens::LibraryShareSettingsScreen(
            {.sharingApi = context.sessionValues().sharingApi(), .library = context.library(), .room = context.room()}, parent);
    };
    startDetached(stack.push(ui::librarySharingRoute(page)), QStringLiteral("library sharing page"));
}

void pushLinkedAccountsPage(AppContext& context, ui::RouteStack& stack)
{
    auto page = [&context](QWidget* parent) -> QWidget* {
        // The callbacks below capture the context itself, not the builder's own capture, so they
        // stay valid after the builder is gone.
        return new screens::LinkedAccountsScreen(
            {.libraryApi = context.sessionValues().libraryApi(),
             .urlOpener = context.urlOpener(),
             .accounts = context.linkedAccounts(),
             .appleMusicConfigured = context.sessionValues().appleMusicConfigured(),
             // Not awaited: a failure to open the player page stays in the driver's own state.
             .openAppleMusicPlayer = [&context] {
                 startDetached(context.appleMusicDriver().openPlayerTab(), QStringLiteral("apple music player tab"));
             },
             .showYouTubeSignIn = [&context] { context.youtubeSignIn().show(); }},
            parent);
    };
    startDetached(stack.push(ui::linkedAccountsRoute(page)), QStringLiteral("linked accounts page"));
}

} // namespace fc::app
