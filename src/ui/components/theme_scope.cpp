/*
 * Theme controller and animation driver travel down the widget tree as dynamic properties set on a
 * root widget. The lookups climb from a component through its parents until one carries the
 * property, so a nearer scope wins over an outer one. ThemeFollower covers values handed to Qt
 * once, by running a callback on theme broadcasts and parent changes. The icon helpers draw a font
 * glyph, either straight into a painter or into a pixmap for a QIcon.
 */
#include "ui/components/theme_scope.h"

#include <QIcon>
#include <QPixmap>

#include "ui/theme/theme_controller.h"

#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace fc::ui {

namespace {
constexpr const char* kThemeProperty = "fcThemeController";
constexpr const char* kDriverProperty = "fcAnimationDriver";

// Lives as a child of the widget it serves: re-applies the theme when the widget changes parent.
class ThemeFollower final : public QObject {
public:
    // The broadcast connection uses the follower as its context and the follower is a child of the
    // widget, so the callback stops when the widget is destroyed. It also runs once here, before
    // the constructor returns.
    ThemeFollower(QWidget* widget, std::function<void()> apply)
        : QObject(widget)
        , m_apply(std::move(apply))
    {
        widget->installEventFilter(this);
        QObject::connect(&ThemeBroadcast::instance(), &ThemeBroadcast::changed, this, [this] { m_apply(); });
        m_apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::ParentChange)
            m_apply();
        // Returning false lets the widget handle the event as usual.
        return false;
    }

private:
    std::function<void()> m_apply;
};
// Whether the widget itself carries the scope's property. Asked for every widget on the way up:
// reading the property by name would first look for it among the declared properties of each of
// the widget's classes, and components ask for their theme many times a frame.
bool carries(const QWidget* widget, const char* name)
{
    const QList<QByteArray> names = widget->dynamicPropertyNames();
    return std::any_of(names.cbegin(), names.cend(), [name](const QByteArray& held) { return held == name; });
}
} // namespace

void followTheme(QWidget* widget, std::function<void()> apply)
{
    new ThemeFollower(widget, std::move(apply));
}

void setThemeScope(QWidget* root, const ThemeController* controller)
{
    // The property holds a bare pointer and takes no ownership. Constness is cast away just to fit
    // QObject* in the variant; the readers cast back to a const controller.
    root->setProperty(kThemeProperty, QVariant::fromValue(const_cast<QObject*>(static_cast<const QObject*>(controller))));
}

const AppTheme& themeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!carries(w, kThemeProperty))
            continue;
        const QVariant value = w->property(kThemeProperty);
        // A property holding a null controller does not end the search: the cast gives null and
        // the climb goes on to the next parent.
        if (auto* controller = qobject_cast<const ThemeController*>(value.value<QObject*>()))
            return controller->theme();
    }
    // Built once, on first need, and static so that the returned reference stays valid after the
    // call.
    static const AppTheme fallback = buildAppTheme(kBrandSeed);
    return fallback;
}

double textScaleOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!carries(w, kThemeProperty))
            continue;
        const QVariant value = w->property(kThemeProperty);
        if (auto* controller = qobject_cast<const ThemeController*>(value.value<QObject*>()))
            return controller->textScale();
    }
    return 1.0;
}

void setAnimationScope(QWidget* root, AnimationDriver* driver)
{
    // Stored as void*, so the reader must cast to exactly AnimationDriver*; no type check guards
    // it.
    root->setProperty(kDriverProperty, QVariant::fromValue(static_cast<void*>(driver)));
}

AnimationDriver* animationDriverOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (!carries(w, kDriverProperty))
            continue;
        const QVariant value = w->property(kDriverProperty);
        // Unlike a null theme controller, a null driver is still a valid variant and ends the
        // search here. Setting null on an inner root therefore turns animation off below it, even
        // when an outer root has a driver.
        if (value.isValid())
            return static_cast<AnimationDriver*>(value.value<void*>());
    }
    return nullptr;
}

void paintIcon(QPainter& painter, const QRectF& rect, char16_t glyph, double size, quint32 argb)
{
    QFont font(QStringLiteral("Material Icons"));
    // QFont rejects a pixel size of zero or less, so tiny sizes are raised to 1.
    font.setPixelSize(qMax(1, qRound(size)));
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(argb));
    painter.drawText(rect, Qt::AlignCenter, QString(QChar(glyph)));
    painter.restore();
}

QIcon glyphIcon(char16_t glyph, int size, quint32 argb)
{
    // For size 24 the pixmap is 48 pixels wide, but with a device pixel ratio of 2 the painter
    // still works in coordinates 0 to 24.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintIcon(painter, QRectF(0, 0, size, size), glyph, size, argb);
    // Painting must be finished before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace fc::ui
