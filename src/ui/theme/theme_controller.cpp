/*
 * Moves the application from one theme to another when the seed changes. setSeed() builds the new
 * theme and either shows it directly (the first one) or has the animation driver call show() with
 * blends of old and new. show() stores the theme, styles the application and only then emits, so
 * listeners that read theme() get the new colours.
 */
#include "ui/theme/theme_controller.h"

#include "ui/theme/app_style.h"
#include "ui/theme/theme_tokens.h"

#include <QApplication>
#include <QFont>

namespace fc::ui {

namespace {
constexpr double kDesktopBasePointSize = 10.0;
}

double systemTextScale()
{
    // The first reading is kept: once the theme sets the application font, the desktop's is gone.
    static const double scale = [] {
        // A font sized in pixels reports -1 here, hence the fallback to 1.0; 12.5 pt gives 1.25.
        const double points = QGuiApplication::font().pointSizeF();
        return points > 0 ? points / kDesktopBasePointSize : 1.0;
    }();
    return scale;
}

ThemeBroadcast& ThemeBroadcast::instance()
{
    static ThemeBroadcast broadcast;
    return broadcast;
}

ThemeController::ThemeController(AnimationDriver& driver, QApplication* app, double textScale, QObject* parent)
    : QObject(parent)
    , m_driver(driver)
    , m_app(app)
    , m_textScale(clampTextScale(textScale))
{
}

ThemeController::~ThemeController() = default;

void ThemeController::setSeed(quint32 seed, bool reduceMotion)
{
    if (m_hasTheme && m_target.seed == seed)
        return;
    AppTheme next = buildAppTheme(seed);
    if (!m_hasTheme) {
        m_hasTheme = true;
        m_target = next;
        show(next);
        return;
    }
    // A copy of what is on screen, so a seed arriving halfway through a change blends on from the
    // current mix without a jump.
    const AppTheme from = m_shown;
    m_target = std::move(next);
    m_animation.reset();
    const auto duration = reduceMotion ? Millis::zero() : Millis(tokens::kThemeChangeDuration);
    m_animation = m_driver.animate(duration, Easing::easeInOutCubic,
                                   [this, from](double t) { show(AppTheme::lerp(from, m_target, t)); });
}

void ThemeController::show(const AppTheme& theme)
{
    m_shown = theme;
    if (m_app)
        applyAppTheme(*m_app, m_shown, m_textScale);
    emit themeChanged();
    emit ThemeBroadcast::instance().changed();
}

} // namespace fc::ui
