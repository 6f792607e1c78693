#pragma once
// The root view: the theme from the user's colour, the page area, the hidden streaming player hosts
// that stay mounted under every page, and the two bootstrappers that act on links from outside.

#include "state/value_holder.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedLayout;

namespace fc {

class FreedMemoryRelease;
class AppContext;
class FullScreenController;
class AppPlaybackActions;
class DeepLinkBootstrapper;
class ShareIntentBootstrapper;
} // namespace fc
namespace fc::screens {
struct RoomViewInputs;
}

namespace fc::ui {
class AnimationDriver;
class AppLayoutScope;
class FontWarmer;
class HostMethodChannel;
class NoticeHost;
class ThemeController;
class WindowsTouchKeyboardSync;
class PlaybackShortcuts;
class MprisService;
class RouteStack;
} // namespace fc::ui

namespace fc::app {

class FloorcastApp : public QWidget {
    Q_OBJECT
public:
    // Builds a page of the root view under `parent`; may return null (an empty page).
    using PageBuilder = std::function<QWidget*(QWidget* parent)>;

    // `fullScreen` is the window's full-screen controller (none: the toggle does nothing).
    FloorcastApp(AppContext& context, QWidget* parent = nullptr, FullScreenController* fullScreen = nullptr);
    ~FloorcastApp() override;

    // Replaces the page shown under the player hosts with what `build` makes. A page whose build
    // throws is reported to crash reporting once and the fallback surface takes its place, so one
    // broken page never takes the window down.
    void setPage(const PageBuilder& build);
    QWidget* page() const { return m_page; }

    // The theme on screen, moved to the user's colour whenever it changes: over 700 ms, or at once
    // when motion is reduced. Applied to the whole application.
    ui::ThemeController& theme() const { return *m_theme; }
    // The window size class published to every page.
    ui::AppLayoutScope& layoutScope() const { return *m_layoutScope; }
    // Where showAppSnackBar puts the notices of every page.
    ui::NoticeHost& noticeHost() const { return *m_notices; }
    // The pages, full-screen dialogs, sheets and dialogs open over the page, in order.
    ui::RouteStack& routes() const { return *m_routes; }
    // The theme's fonts loaded ahead, from the first room entered on (none before).
    const ui::FontWarmer* fontWarmer() const { return m_fontWarmer.get(); }

private:
    void applyTheme();
    void warmFontsInRoom();
    QWidget* buildHome(QWidget* host);

    AppContext& m_context;
    QPointer<FullScreenController> m_fullScreen;
    SettableHolder<bool> m_noFullScreen{false};
    std::unique_ptr<ui::AnimationDriver> m_animations;
    ui::ThemeController* m_theme;
    ui::AppLayoutScope* m_layoutScope;
    ui::NoticeHost* m_notices;
    ui::RouteStack* m_routes;
    std::unique_ptr<ui::HostMethodChannel> m_hostChannel;
    ui::WindowsTouchKeyboardSync* m_touchKeyboard;
    QPointer<QWidget> m_page;
    // The streaming player hosts stay over every page: the player page host, then the watch host.
    // The player page is wanted while a streaming song is the active or the next item.
    std::unique_ptr<DerivedValue<bool>> m_videoPageWanted;
    QPointer<QWidget> m_playerHost;
    QPointer<QWidget> m_watchHost;
    QStackedLayout* m_stack;
    DeepLinkBootstrapper* m_deepLinks;
    ShareIntentBootstrapper* m_shareIntents;
    // The playback keys, in the window and from the desktop's media-player interface.
    std::unique_ptr<AppPlaybackActions> m_playbackActions;
    ui::PlaybackShortcuts* m_shortcuts;
    ui::MprisService* m_mpris;
    // What the room workspace is made of; the home screens of this root share it.
    std::shared_ptr<screens::RoomViewInputs> m_workspace;
    // After a page or a window class is dropped, what it freed goes back to the system.
    std::unique_ptr<FreedMemoryRelease> m_freedMemory;
    // The theme's fonts, loaded while the application waits after the first room is entered.
    std::unique_ptr<ui::FontWarmer> m_fontWarmer;
};

} // namespace fc::app
