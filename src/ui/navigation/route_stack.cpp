#include "ui/navigation/route_stack.h"

#include "ui/components/theme_scope.h"
#include "ui/theme/theme_tokens.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace fc::ui {

// ---- transitions ----

RouteTransition RouteTransition::fade()
{
    return {Effect::fade, tokens::kRouteFadeDuration, tokens::kRouteFadeDuration, Easing::easeOutCubic};
}

RouteTransition RouteTransition::fromRight()
{
    return {Effect::slideFromRight, tokens::kRouteSlideInDuration, tokens::kRouteSlideOutDuration, Easing::easeOutCubic};
}

RouteTransition RouteTransition::sheetUp()
{
    return {Effect::slideUp, tokens::kRouteSheetInDuration, tokens::kRouteSheetOutDuration, Easing::easeOutCubic};
}

// ---- the layer a pushed page lives in ----

// Covers the root view and holds one route's page. Opaque kinds paint the surface under their page,
// so a page that leaves parts of itself unpainted never shows what is below. Escape that no widget of
// the page took asks the stack to pop the route.
class RouteLayer final : public QWidget {
public:
    RouteLayer(RouteStack& stack, Route& route, QWidget* root)
        : QWidget(root)
        , m_stack(stack)
        , m_route(&route)
    {
        setObjectName(QStringLiteral("routeLayer"));
        setFocusPolicy(Qt::ClickFocus);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        hide();
    }

    void setPage(QWidget* page)
    {
        page->setParent(this);
        layout()->addWidget(page);
        page->show();
        m_page = page;
        // The layer takes the focus a click gives it (for Escape); assistive technology reads it as
        // the page it holds.
        setAccessibleName(page->accessibleName());
    }

    // While the layer slides in, it paints a picture of its page: each step then costs that
    // picture, not the page's every widget. The picture is made as the page comes into view, the
    // rows that show for the first time at each step (a sheet rises from the bottom edge), so no
    // step paints the whole page. The page keeps its input and its state; what it would paint
    // meanwhile shows when the slide ends (thaw).
    void freeze()
    {
        if (m_frozen || !m_page)
            return;
        if (layout())
            layout()->activate();
        m_frozen = true;
        resetPicture();
        m_page->setUpdatesEnabled(false);
        update();
    }

    void thaw()
    {
        if (!m_frozen)
            return;
        m_frozen = false;
        m_picture = QPixmap();
        if (m_page)
            m_page->setUpdatesEnabled(true); // repaints the page as it is now
        update();
    }

    bool isFrozen() const { return m_frozen; }

    void setOpacity(double opacity)
    {
        if (opacity >= 1.0) {
            // An effect redirects every paint through an offscreen buffer: only while it fades.
            if (graphicsEffect())
                setGraphicsEffect(nullptr);
            return;
        }
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const bool opaque = m_route && m_route->isOpaque();
        if (!opaque && !m_frozen)
            return;
        QPainter p(this);
        if (opaque)
            p.fillRect(rect(), QColor::fromRgba(themeOf(this).colors.surface));
        if (m_frozen) {
            pictureUpTo(parentWidget() ? parentWidget()->height() - y() : height());
            p.drawPixmap(m_page ? m_page->pos() : QPoint(), m_picture);
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_frozen)
            resetPicture(); // the page is laid out anew at the new size
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && m_route && m_stack.isTop(m_route)) {
            m_stack.maybePop();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void resetPicture()
    {
        if (!m_page)
            return;
        const double ratio = devicePixelRatioF();
        m_picture = QPixmap(m_page->size() * ratio);
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        m_pictured = 0;
    }

    // The page's rows above `bottom` (in the layer's coordinates) are in the picture.
    void pictureUpTo(int bottom)
    {
        if (!m_page)
            return;
        const int until = std::min(m_page->height(), bottom - m_page->y());
        if (until <= m_pictured)
            return;
        const QRect rows(0, m_pictured, m_page->width(), until - m_pictured);
        // A widget whose updates are off is not rendered either: they are let on for the picture
        // only, without the repaint that turning them on would ask for (the page stays frozen).
        // Widgets that turned their own updates off stay out.
        QList<QWidget*> parts = m_page->findChildren<QWidget*>();
        parts.removeIf([](QWidget* w) { return w->isWindow() || w->testAttribute(Qt::WA_ForceUpdatesDisabled); });
        parts.prepend(m_page);
        for (QWidget* part : parts)
            part->setAttribute(Qt::WA_UpdatesDisabled, false);
        m_page->render(&m_picture, rows.topLeft(), QRegion(rows), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        for (QWidget* part : parts)
            part->setAttribute(Qt::WA_UpdatesDisabled, true);
        m_pictured = until;
    }

    RouteStack& m_stack;
    QPointer<Route> m_route;
    QPointer<QWidget> m_page;
    bool m_frozen = false;
    QPixmap m_picture;
    int m_pictured = 0; // the page's rows from its top that the picture holds
};

// ---- Route ----

// Waits in a push for the route to be popped. The wake-up is queued on the application, not on the
// route or the stack: either may be torn down before the event loop gets to it.
class Route::PoppedAwaiter {
public:
    explicit PoppedAwaiter(Route* route)
        : m_route(route)
    {
    }
    // Copied, at most, before it waits; only the one that waits is known to the route.
    ~PoppedAwaiter()
    {
        if (!m_alive)
            return;
        *m_alive = false;
        if (m_route)
            std::erase(m_route->m_waiters, this);
    }

    bool await_ready() const noexcept { return !m_route || m_route->m_completed; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_handle = handle;
        m_alive = std::make_shared<bool>(true);
        m_route->m_waiters.push_back(this);
    }
    std::optional<QVariant> await_resume()
    {
        // Already popped when the push came to wait: the route still holds its result.
        if (m_route)
            m_result = m_route->m_result;
        return std::move(m_result);
    }

private:
    friend class Route;
    QPointer<Route> m_route;
    std::optional<QVariant> m_result;
    std::coroutine_handle<> m_handle;
    std::shared_ptr<bool> m_alive;
};

Route::Route(QString name, RouteKind kind, RouteTransition transition, PageBuilder page)
    : m_name(std::move(name))
    , m_kind(kind)
    , m_transition(transition)
    , m_builder(std::move(page))
{
}

Route::~Route()
{
    if (!m_completed)
        complete(std::nullopt);
    delete m_layer.data();
}

void Route::setAnimation(double value, RouteAnimationStatus status)
{
    if (value == m_value && status == m_status)
        return;
    m_value = value;
    m_status = status;
    emit animationChanged(value, status);
}

void Route::complete(std::optional<QVariant> value)
{
    m_completed = true;
    m_result = std::move(value);
    for (PoppedAwaiter* waiter : std::exchange(m_waiters, {})) {
        waiter->m_result = m_result;
        waiter->m_route = nullptr;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handle = waiter->m_handle, alive = waiter->m_alive] {
                if (*alive)
                    handle.resume();
            },
            Qt::QueuedConnection);
    }
}

// ---- RouteStack ----

RouteStack::RouteStack(QWidget* root, AnimationDriver* driver)
    : QObject(root)
    , m_root(root)
    , m_driver(driver)
{
    setObjectName(QStringLiteral("routeStack"));
    root->installEventFilter(this);
}

RouteStack::~RouteStack()
{
    m_root->removeEventFilter(this);
    for (Route* route : std::exchange(m_routes, {})) {
        route->m_stack = nullptr;
        route->complete(std::nullopt);
    }
    // The routes, with their layers, go with the stack as its children.
}

RouteStack* RouteStack::of(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* stack = w->findChild<RouteStack*>(QString(), Qt::FindDirectChildrenOnly))
            return stack;
    }
    const QList<RouteStack*> inWindow = widget->window()->findChildren<RouteStack*>();
    return inWindow.size() == 1 ? inWindow.front() : nullptr;
}

AnimationDriver* RouteStack::driver() const { return m_driver ? m_driver : animationDriverOf(m_root); }

QString RouteStack::topName() const
{
    const Route* route = top();
    return route ? route->name() : kRootName;
}

QCoro::Task<std::optional<QVariant>> RouteStack::push(std::unique_ptr<Route> owned)
{
    if (!owned)
        co_return std::nullopt;
    Route* route = owned.get();
    auto* layer = new RouteLayer(*this, *route, m_root);
    QWidget* page = nullptr;
    try {
        page = route->m_builder ? route->m_builder(layer) : nullptr;
    } catch (...) {
        // Whatever the builder made goes with its layer; the route was never on the stack.
        delete layer;
        throw;
    }
    if (page)
        layer->setPage(page);
    route->setParent(this);
    owned.release();
    route->m_stack = this;
    route->m_layer = layer;
    route->m_page = page;
    route->m_returnFocus = QApplication::focusWidget();
    m_routes.push_back(route);
    layer->show();
    layer->raise();
    // The keyboard goes to the new page, unless it took the focus itself.
    if (!layer->isAncestorOf(QApplication::focusWidget()))
        layer->setFocus(Qt::OtherFocusReason);
    animate(route, true);
    emit topChanged();
    co_return co_await Route::PoppedAwaiter(route);
}

Route* RouteStack::attach(QWidget* widget, RouteKind kind, std::function<void(std::optional<QVariant>)> close, QString name)
{
    auto* route = new Route(std::move(name), kind, {}, {});
    route->setParent(this);
    route->m_stack = this;
    route->m_attached = true;
    route->m_page = widget;
    route->m_closeOverlay = std::move(close);
    route->setAnimation(1.0, RouteAnimationStatus::completed);
    m_routes.push_back(route);
    emit topChanged();
    return route;
}

void RouteStack::detach(Route* route)
{
    if (!route || route->m_stack != this || !route->m_attached)
        return;
    std::erase(m_routes, route);
    route->m_stack = nullptr;
    route->setAnimation(0.0, RouteAnimationStatus::dismissed);
    route->complete(std::nullopt);
    route->deleteLater();
    emit topChanged();
}

bool RouteStack::maybePop(std::optional<QVariant> value)
{
    Route* route = top();
    if (!route)
        return false;
    if (route->m_willPop && !route->m_willPop())
        return false;
    return pop(std::move(value));
}

bool RouteStack::pop(std::optional<QVariant> value)
{
    Route* route = top();
    if (!route)
        return false;
    if (route->m_attached) {
        // The overlay closes itself and detaches; a copy, as closing may take the route along.
        QPointer<Route> guard(route);
        const auto close = route->m_closeOverlay;
        if (close)
            close(std::move(value));
        if (guard)
            detach(guard);
        return true;
    }
    remove(route, std::move(value));
    return true;
}

void RouteStack::popUntil(const QString& name)
{
    while (top() && top()->name() != name)
        pop();
}

void RouteStack::remove(Route* route, std::optional<QVariant> value)
{
    std::erase(m_routes, route);
    route->m_stack = nullptr;
    m_leaving.push_back(route);
    updateCovered();
    focusTop(route);
    route->complete(std::move(value));
    emit topChanged();
    animate(route, false);
}

void RouteStack::animate(Route* route, bool forward)
{
    const RouteTransition& transition = route->m_transition;
    const double from = route->m_value;
    AnimationDriver* animations = driver();
    // The way out starts where the way in got to, at the speed of a whole way out.
    const Millis duration = forward ? Millis(qRound64(double(transition.forward.count()) * (1.0 - from)))
                                    : Millis(qRound64(double(transition.reverse.count()) * from));
    QPointer<Route> guard(route);
    auto onFrame = [this, guard, from, forward](double p) {
        if (!guard)
            return;
        Route* r = guard;
        const bool done = p >= 1.0;
        if (forward)
            r->setAnimation(from + (1.0 - from) * p, done ? RouteAnimationStatus::completed : RouteAnimationStatus::forward);
        else
            r->setAnimation(from * (1.0 - p), done ? RouteAnimationStatus::dismissed : RouteAnimationStatus::reverse);
        if (done && r->m_layer)
            r->m_layer->thaw();
        applyTransition(r);
        if (done && forward)
            updateCovered();
        else if (done)
            retire(r);
    };
    route->m_animation.reset();
    route->setAnimation(from, forward ? RouteAnimationStatus::forward : RouteAnimationStatus::reverse);
    applyTransition(route);
    if (!animations || duration <= Millis::zero() || reduceMotionOf(m_root)) {
        onFrame(1.0);
        return;
    }
    // A sheet rising moves whole at every step: it paints from its picture until it is in place.
    // Leaving, it paints live (it may have been reached for halfway in).
    if (route->m_layer) {
        if (forward && transition.effect == RouteTransition::Effect::slideUp)
            route->m_layer->freeze();
        else
            route->m_layer->thaw();
    }
    // Linear in time: the transition puts its own curve on the value.
    route->m_animation = animations->animate(duration, Easing::linear, std::move(onFrame));
}

void RouteStack::applyTransition(Route* route)
{
    RouteLayer* layer = route->m_layer;
    if (!layer)
        return;
    const RouteTransition& transition = route->m_transition;
    const QRect area = m_root->rect();
    const double shown = ease(transition.easing, route->m_value);
    QPoint offset;
    switch (transition.effect) {
    case RouteTransition::Effect::slideFromRight: offset.setX(qRound(area.width() * (1.0 - shown))); break;
    case RouteTransition::Effect::slideUp: offset.setY(qRound(area.height() * (1.0 - shown))); break;
    case RouteTransition::Effect::fade: layer->setOpacity(shown); break;
    case RouteTransition::Effect::none: break;
    }
    layer->setGeometry(area.translated(offset));
}

void RouteStack::retire(Route* route)
{
    std::erase(m_leaving, route);
    if (route->m_layer)
        route->m_layer->hide();
    // Not now: this runs inside the route's own last animation frame.
    route->deleteLater();
}

void RouteStack::updateCovered()
{
    // Below the topmost opaque page that is fully in, nothing shows: those layers are hidden, so
    // they neither paint nor take the keyboard.
    std::size_t firstShown = 0;
    for (std::size_t i = m_routes.size(); i-- > 0;) {
        const Route* route = m_routes[i];
        if (!route->m_attached && route->isOpaque() && route->m_status == RouteAnimationStatus::completed) {
            firstShown = i;
            break;
        }
    }
    bool covered = false;
    for (std::size_t i = 0; i < m_routes.size(); ++i) {
        if (RouteLayer* layer = m_routes[i]->m_layer)
            layer->setVisible(i >= firstShown);
        if (i == firstShown && !m_routes[i]->m_attached && m_routes[i]->isOpaque()
            && m_routes[i]->m_status == RouteAnimationStatus::completed)
            covered = true;
    }
    if (m_content)
        m_content->setVisible(!covered);
}

void RouteStack::setContent(QWidget* content)
{
    m_content = content;
    updateCovered();
}

void RouteStack::focusTop(Route* leaving)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && leaving->m_layer && !leaving->m_layer->isAncestorOf(focused))
        return;
    QWidget* back = leaving->m_returnFocus;
    if (back && back->isVisible() && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Route* route = top(); route && route->m_layer)
        route->m_layer->setFocus(Qt::OtherFocusReason);
}

bool RouteStack::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_root && event->type() == QEvent::Resize) {
        for (Route* route : m_routes)
            applyTransition(route);
        for (Route* route : m_leaving)
            applyTransition(route);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace fc::ui
