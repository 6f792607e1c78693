#pragma once
// Holds the theme on screen and moves it to a new seed's theme: over 700 ms on an ease-in-out
// cubic curve through the animation driver, or at once when motion is reduced. The first seed
// takes effect at once. Each change (every frame while animating) is applied application-wide
// when an application is given, and announced through themeChanged().

#include "ui/theme/app_theme.h"
#include "ui/theme/motion.h"

#include <QObject>

#include <memory>

class QApplication;

namespace fc::ui {

class ThemeController : public QObject {
    Q_OBJECT
public:
    // `app` may be null (tests); `textScale` is the clamped system text scale.
    ThemeController(AnimationDriver& driver, QApplication* app, double textScale, QObject* parent = nullptr);
    ~ThemeController() override;

    void setSeed(quint32 seed, bool reduceMotion);

    // The theme shown now: during a change, the blend of the old and the new theme.
    const AppTheme& theme() const { return m_shown; }
    // The theme being moved to (equal to theme() when no change is running).
    const AppTheme& target() const { return m_target; }
    bool isAnimating() const { return m_animation && m_animation->isRunning(); }
    double textScale() const { return m_textScale; }

signals:
    void themeChanged();

private:
    void show(const AppTheme& theme);

    AnimationDriver& m_driver;
    QApplication* m_app;
    double m_textScale;
    bool m_hasTheme = false;
    AppTheme m_shown;
    AppTheme m_target;
    std::unique_ptr<Animation> m_animation;
};

// Every controller's changes in one place: a widget that hands colours to Qt once (a style sheet, a
// palette, an icon) listens here, as it may be made before it sits under the root view's scope.
class ThemeBroadcast final : public QObject {
    Q_OBJECT
public:
    static ThemeBroadcast& instance();

signals:
    void changed();
};

// The desktop's text scale: its general font size relative to the 10 pt that layouts are made for.
// Read before the application font is replaced by the theme's.
double systemTextScale();

} // namespace fc::ui
