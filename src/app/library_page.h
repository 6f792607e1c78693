#pragma once
// The library screen as the application builds it: its inputs from the composition root, the screen
// itself (the room's Music place, or a page of its own), and the page pushed over the root view
// (the lobby's "Library", a link waiting to be imported).

#include "screens/library/library_screen.h"

namespace fc {
class AppContext;
}
namespace fc::ui {
class AnimationDriver;
class RouteStack;
} // namespace fc::ui

namespace fc::app {

// What the playlist pages read and command, from the context.
screens::PlaylistServices playlistServices(AppContext& context, ui::AnimationDriver& animations);

// Every reference of the result points into `context` and `animations`, which must outlive it.
screens::LibraryScreenInputs libraryScreenInputs(AppContext& context, ui::AnimationDriver& animations);

// Embedded: the room's Music place; otherwise the page with "Back". With `memory`, the screen starts
// where the place's last screen was.
screens::LibraryScreen* makeLibraryScreen(AppContext& context, ui::AnimationDriver& animations, bool embedded, QWidget* parent,
                                          std::shared_ptr<screens::LibraryPlaceMemory> memory = nullptr);

// Slides the library page in over `stack`.
void pushLibraryPage(AppContext& context, ui::RouteStack& stack);

} // namespace fc::app
