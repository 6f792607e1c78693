/*
 * Shows the menu of a song or a folder and runs the callback behind the chosen entry. Flags
 * derived from the actions decide the entries, which become plain menu items carrying their action
 * as an integer. The coroutine then waits for the menu, turns the integer back into the action and
 * dispatches it. Nothing runs when the menu closes without a choice, and an absent callback is
 * skipped.
 */
#include "screens/library/browse/library_item_menus.h"

#include "screens/library/browse/library_menu_rules.h"
#include "ui/overlays/app_menu.h"

#include <QPointer>
#include <QWidget>

namespace fc::screens {

namespace {

template <class Action>
QList<ui::AppMenuItem> appMenuItems(const std::vector<LibraryMenuEntry<Action>>& entries)
{
    QList<ui::AppMenuItem> items;
    for (const LibraryMenuEntry<Action>& entry : entries) {
        // Dividers have to be handled first: the code below dereferences `entry.action`, which
        // only a real entry carries.
        if (entry.divider()) {
            items.append(ui::AppMenuItem::separator());
            continue;
        }
        ui::AppMenuItem item;
        item.label = entry.label;
        // chooseFrom casts this number back to the same enum, so both must use the same Action
        // type.
        item.value = int(*entry.action);
        item.icon = entry.icon;
        item.destructive = entry.destructive;
        item.emphasized = entry.emphasized;
        items.append(item);
    }
    return items;
}

// `entries` is a reference held across a suspension, so the caller must keep the vector alive;
// both menus do so by awaiting this call with the vector in their own frame.
template <class Action>
QCoro::Task<std::optional<Action>> chooseFrom(QWidget* context, QRectF anchor, const std::vector<LibraryMenuEntry<Action>>& entries)
{
    QList<ui::AppMenuItem> items = appMenuItems(entries);
    // toAlignedRect rounds outwards, so the menu's anchor covers the whole item: edges at 10.4 and
    // 50.2 become 10 and 51.
    const std::optional<QVariant> chosen = co_await ui::showAppMenuAt(context, anchor.toAlignedRect(), std::move(items));
    if (!chosen)
        co_return std::nullopt;
    co_return std::optional<Action>(Action(chosen->toInt()));
}

// Calling an empty std::function throws, hence the test.
void runIf(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

} // namespace

// The arguments are taken by value because they are used after the wait, when the caller's own
// objects may be gone.
QCoro::Task<> showTrackActionMenu(QWidget* context, QRectF anchor, LibraryTrackActions actions, bool write,
                                  std::function<void()> addToQueue, std::function<void()> playNext)
{
    TrackMenuFlags flags = TrackMenuFlags::of(actions, write);
    // The two queue callbacks passed separately take the place of those in `actions`, so the flags
    // must follow them; the switch below runs the same two.
    flags.playNext = bool(playNext);
    flags.addToQueue = bool(addToQueue);
    const std::vector<LibraryMenuEntry<TrackMenuAction>> entries = trackMenuEntries(flags);
    // The widget may be destroyed while the menu is open; the copy callback then receives null
    // instead of a dangling pointer.
    const QPointer<QWidget> origin(context);
    const std::optional<TrackMenuAction> chosen = co_await chooseFrom(context, anchor, entries);
    if (!chosen)
        co_return;
    switch (*chosen) {
    case TrackMenuAction::playNext: runIf(playNext); break;
    case TrackMenuAction::queue: runIf(addToQueue); break;
    case TrackMenuAction::playlist: runIf(actions.addToPlaylist); break;
    case TrackMenuAction::copy:
        if (actions.copyTo)
            actions.copyTo(origin.data(), anchor);
        break;
    case TrackMenuAction::rename: runIf(actions.rename); break;
    case TrackMenuAction::targetBpm: runIf(actions.targetBpm); break;
    case TrackMenuAction::correctBpm: runIf(actions.correctBpm); break;
    case TrackMenuAction::reanalyzeBpm: runIf(actions.reanalyzeBpm); break;
    case TrackMenuAction::move: runIf(actions.move); break;
    case TrackMenuAction::remove: runIf(actions.remove); break;
    }
}

QCoro::Task<> showFolderActionMenu(QWidget* context, QRectF anchor, LibraryFolderActions actions, bool write,
                                   protocol::Ptr<protocol::Folder> folder, std::function<std::optional<QRectF>()> rect)
{
    // Must precede the flags, which read the folder's target tempo.
    if (!folder)
        co_return;
    const FolderMenuFlags flags = FolderMenuFlags::of(actions, write, folder->targetBpm());
    const std::vector<LibraryMenuEntry<FolderMenuAction>> entries = folderMenuEntries(flags);
    const QPointer<QWidget> origin(context);
    const std::optional<FolderMenuAction> chosen = co_await chooseFrom(context, anchor, entries);
    if (!chosen)
        co_return;
    switch (*chosen) {
    case FolderMenuAction::playRandomNext: runIf(actions.playRandomNext); break;
    case FolderMenuAction::addAll:
        if (actions.addAllToQueue)
            actions.addAllToQueue(rect ? rect() : std::nullopt);
        break;
    case FolderMenuAction::copy:
        if (actions.copyTo)
            actions.copyTo(origin.data(), anchor);
        break;
    case FolderMenuAction::rename: runIf(actions.rename); break;
    case FolderMenuAction::syncNow: runIf(actions.syncNow); break;
    case FolderMenuAction::move: runIf(actions.move); break;
    case FolderMenuAction::targetBpm: runIf(actions.targetBpm); break;
    case FolderMenuAction::art: runIf(actions.customizeArt); break;
    case FolderMenuAction::reanalyzeBpm: runIf(actions.reanalyzeBpm); break;
    case FolderMenuAction::share: runIf(actions.share); break;
    case FolderMenuAction::remove: runIf(actions.remove); break;
    }
}

} // namespace fc::screens
