/*
 * Gathers what a library screen needs from the application context and builds the screen in two
 * settings: embedded in the room, or as a page pushed on a route stack. Both go through
 * makeLibraryScreen, which takes the common inputs and adds the caller's place memory. The inputs
 * hold references and pointers into the context, so no screen may outlive it.
 */
#include "app/library_page.h"

#include "app/app_context.h"
#include "app/link_import.h"
#include "audio/bridges/apple_music_driver.h"
#include "ui/components/theme_scope.h"
#include "ui/navigation/app_routes.h"
#include "util/detached_task.h"

namespace fc::app {

screens::PlaylistServices playlistServices(AppContext& context, ui::AnimationDriver& animations)
{
    SessionValues& values = context.sessionValues();
    // Filled by position: the order here must follow the fields of PlaylistServices, and a new
    // field has to be added at its place.
    return {context.room(),        context.connection(),
            values.playlistsApi(), values.libraryApi(),
            context.serverUrl(),   context.playlists(),
            context.scheduler(),   animations};
}

screens::LibraryScreenInputs libraryScreenInputs(AppContext& context, ui::AnimationDriver& animations)
{
    SessionValues& values = context.sessionValues();
    ViewedLibraries& viewed = context.viewedLibraries();
    // The fields are named, but C++ still wants them in the order of their declaration. The memory
    // stays null at this point; makeLibraryScreen puts the caller's in afterwards.
    return {.actions = context.libraryActionInputs(),
            .rail = {.room = context.room(),
                     .connection = context.connectionState(),
                     .viewedOwner = context.viewedLibraryOwner(),
                     .drops = context.libraryAvatarDropRegistry(),
                     .warmSharedViews = [&viewed](const protocol::Room& room,
                                                  const std::string& ownUserId) { viewed.prefetcher().warm(room, ownUserId); }},
            .viewedOwner = context.viewedLibraryOwner(),
            .viewed = viewed,
            .libraryApi = values.libraryApi(),
            .playlistsApi = values.playlistsApi(),
            .appleMusicConfigured = values.appleMusicConfigured(),
            .pendingImportUrl = context.pendingImportUrl(),
            .mounted = context.libraryMounted(),
            .folderJump = context.libraryFolderJumpSignal(),
            .searchFocus = context.librarySearchFocusSignal(),
            .searchActive = context.librarySearchActive(),
            .hiddenAppleMusicPlaylists = context.hiddenAppleMusicPlaylistIds(),
            .playlists = playlistServices(context, animations),
            .import = linkImportInputs(context),
            .covers = nullptr,
            .tileSize = &context.libraryTileSize(),
            .rowDensity = &context.libraryRowDensity(),
            .filePicker = &context.filePicker(),
            .recentFolders = &context.recentFolders(),
            .linkedAccounts = &context.linkedAccounts(),
            .memory = nullptr,
            // Not awaited: a failure to open the page stays in the driver's own state.
            .openAppleMusicPlayer = [&context] {
                startDetached(context.appleMusicDriver().openPlayerTab(), QStringLiteral("apple music player tab"));
            },
            .queuePanel = &context.queuePanelAnchor()};
}

screens::LibraryScreen* makeLibraryScreen(AppContext& context, ui::AnimationDriver& animations, bool embedded, QWidget* parent,
                                          std::shared_ptr<screens::LibraryPlaceMemory> memory)
{
    screens::LibraryScreenInputs inputs = libraryScreenInputs(context, animations);
    // A null memory is allowed and is what the pushed page passes; the room's place passes the
    // same one at each build.
    inputs.memory = std::move(memory);
    return new screens::LibraryScreen(std::move(inputs), embedded, parent);
}

void pushLibraryPage(AppContext& context, ui::RouteStack& stack)
{
    auto page = [&context](QWidget* parent) -> QWidget* {
        // The driver is looked up from the parent the page is built under, which is known only
        // when the route calls this factory. Without a driver there is nothing to animate with, so
        // null is returned in place of a page.
        ui::AnimationDriver* driver = ui::animationDriverOf(parent);
        if (!driver)
            return nullptr;
        return makeLibraryScreen(context, *driver, false, parent);
    };
    // The push is a task that nobody waits for, so the caller goes on while the page is open.
    startDetached(stack.push(ui::slideInLibraryRoute(std::move(page))), QStringLiteral("library page"));
}

} // namespace fc::app
