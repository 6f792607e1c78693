#pragma once
// The song menu and the folder menu of the browse view's rows and tiles: anchored menus of the
// entries library_menu_rules decides, that run the chosen entry's callback once the menu has closed
// (a dismissed menu runs nothing).

#include "protocol/track.h"
#include "screens/library/browse/library_item_actions.h"

#include <QRectF>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace fc::screens {

// `anchor` is the pressed control's rectangle in the coordinates of `context`'s window; `context`
// must be shown and gets the focus back. "Play next" and "Add to queue" run the row's own handlers
// (which play its queued confirmation); each is offered only when given.
QCoro::Task<> showTrackActionMenu(QWidget* context, QRectF anchor, LibraryTrackActions actions, bool write,
                                  std::function<void()> addToQueue, std::function<void()> playNext);
// `rect` gives the row's or tile's current on-screen rectangle (none: not on screen), read when
// "Add all to queue" is chosen.
QCoro::Task<> showFolderActionMenu(QWidget* context, QRectF anchor, LibraryFolderActions actions, bool write,
                                   protocol::Ptr<protocol::Folder> folder, std::function<std::optional<QRectF>()> rect);

} // namespace fc::screens
