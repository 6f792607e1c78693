#pragma once
// The application's named routes. Each area's pages are named "/<area>/<page>"; the few that open
// from several places have a name and a builder here, so every caller pushes the same route. Each
// builder takes the page builder of its screen (the screens sit above this layer).

#include "ui/navigation/route_stack.h"

#include <QMargins>
#include <QPointer>

#include <memory>

class QVBoxLayout;

namespace fc::ui {

namespace routes {
inline const QString kStage = QStringLiteral("/stage");
inline const QString kLibrary = QStringLiteral("/library");
inline const QString kLibrarySharing = QStringLiteral("/library-sharing");
inline const QString kLinkedAccounts = QStringLiteral("/linked-accounts");
} // namespace routes

// The library as a page of its own ("/library"), sliding in from the right; `page` builds the
// library screen.
std::unique_ptr<Route> slideInLibraryRoute(Route::PageBuilder page);

// The stage view ("/stage"), a full-screen dialog that fades in; `page` builds the stage view. Open
// it through AppOrientation::pushAllowingLandscape.
std::unique_ptr<Route> stageViewRoute(Route::PageBuilder page);

// The library sharing page ("/library-sharing") and the linked accounts page ("/linked-accounts"),
// sliding in from the right like the library page; `page` builds the screen.
std::unique_ptr<Route> librarySharingRoute(Route::PageBuilder page);
std::unique_ptr<Route> linkedAccountsRoute(Route::PageBuilder page);

// A page's top bar: a back control that pops the page's route, and the page's title.
QWidget* pageTopBar(const QString& title, QWidget* page);
// Lays `page` out as its top bar over a scrolling body whose content column (at most 720 wide,
// centred, inset by `margins`) is returned; the column ends in a stretch.
QVBoxLayout* scrollingPage(QWidget* page, const QString& title, QMargins margins);
// A part of a page that is rebuilt whole: the old one (if any) leaves at once and is deleted later
// (it may be running the click that rebuilds it), and `part` becomes a new empty widget under
// `parent`, whose zero-margin column is returned.
QVBoxLayout* replacePart(QPointer<QWidget>& part, QWidget* parent, int spacing);

} // namespace fc::ui
