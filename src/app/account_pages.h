#pragma once
// The account pages the profile sheet and the room pane open: the library sharing settings and the
// linked accounts, each pushed as a page over the root view's route stack.

namespace fc {
class AppContext;
}
namespace fc::ui {
class RouteStack;
}

namespace fc::app {

void pushLibrarySharingPage(AppContext& context, ui::RouteStack& stack);
void pushLinkedAccountsPage(AppContext& context, ui::RouteStack& stack);

} // namespace fc::app
