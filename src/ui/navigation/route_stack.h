#pragma once
// The in-window route stack of a root view: the pages, full-screen dialogs, sheets and dialogs open
// over the root's own content, in the order they opened, so "what is on top?" has one answer.
//
// Pages the stack builds (push) live in a layer of their own that covers the root and follows its
// size; the stack animates them in and out on the root's one animation driver and publishes each
// route's animation value and status, so other widgets can follow a transition. Overlays that place
// and animate their own widget (ModalOverlay) take part through attach()/detach(): they count for
// top(), isTop() and topName(), and a pop asks them to close.

#include "ui/theme/motion.h"
#include "util/time/clock.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fc::ui {

class RouteLayer;
class RouteStack;

// What a route is: a page (opaque, covers the root), a full-screen dialog (opaque, opened over the
// pages for a task of its own), a sheet or a dialog (see-through: what is below stays on screen).
enum class RouteKind { page, fullScreenDialog, sheet, dialog };

// Where a route's transition is: dismissed (value 0, not shown or gone), forward (coming in),
// completed (value 1, in place), reverse (going out).
enum class RouteAnimationStatus { dismissed, forward, reverse, completed };

// How a route comes in and goes out. The route's animation value runs linearly in time from 0 to 1
// over `forward` and back over `reverse`; the effect follows `ease(easing, value)`, so the way out
// plays the same curve backwards.
struct RouteTransition {
    enum class Effect { none, fade, slideFromRight, slideUp };
    Effect effect = Effect::none;
    Millis forward{0};
    Millis reverse{0};
    Easing easing = Easing::linear;

    // Fades in and out, 220 ms each way, ease-out cubic.
    static RouteTransition fade();
    // Slides in from one page width to the right: 260 ms in, 200 ms out, ease-out cubic.
    static RouteTransition fromRight();
    // Rises from the bottom edge: 250 ms in, 200 ms out, ease-out cubic.
    static RouteTransition sheetUp();

    bool operator==(const RouteTransition&) const = default;
};

class Route final : public QObject {
    Q_OBJECT
public:
    // Builds the route's page under `parent` when it is pushed; may return null (an empty page).
    using PageBuilder = std::function<QWidget*(QWidget* parent)>;
    // Asked by maybePop before the route goes: false keeps it (a form with unsaved changes, which may
    // then ask the user and pop itself).
    using WillPop = std::function<bool()>;

    Route(QString name, RouteKind kind, RouteTransition transition, PageBuilder page);
    ~Route() override;

    const QString& name() const { return m_name; }
    RouteKind kind() const { return m_kind; }
    const RouteTransition& transition() const { return m_transition; }
    // Pages and full-screen dialogs hide what is below them once they are fully in.
    bool isOpaque() const { return m_kind == RouteKind::page || m_kind == RouteKind::fullScreenDialog; }
    void setWillPop(WillPop willPop) { m_willPop = std::move(willPop); }

    // The stack the route is on; null before its push and once it has been popped.
    RouteStack* stack() const { return m_stack; }
    bool isActive() const { return m_stack != nullptr; }
    // The built page (null until pushed, or when the builder made none); for an attached overlay,
    // the overlay.
    QWidget* page() const { return m_page; }

    // 0..1, linear in time; see RouteTransition.
    double animationValue() const { return m_value; }
    RouteAnimationStatus animationStatus() const { return m_status; }

signals:
    // The value or the status changed (once per animation frame while the route moves).
    void animationChanged(double value, fc::ui::RouteAnimationStatus status);

private:
    friend class RouteStack;
    class PoppedAwaiter;
    void setAnimation(double value, RouteAnimationStatus status);
    // Hands `value` to every push waiting for this route and wakes them from the event loop.
    void complete(std::optional<QVariant> value);

    QString m_name;
    RouteKind m_kind;
    RouteTransition m_transition;
    PageBuilder m_builder;
    WillPop m_willPop;
    RouteStack* m_stack = nullptr;
    QPointer<QWidget> m_page;
    QPointer<RouteLayer> m_layer;
    // Set for an attached overlay: how the stack asks it to close.
    std::function<void(std::optional<QVariant>)> m_closeOverlay;
    bool m_attached = false;
    QPointer<QWidget> m_returnFocus;
    double m_value = 0;
    RouteAnimationStatus m_status = RouteAnimationStatus::dismissed;
    std::unique_ptr<Animation> m_animation;
    bool m_completed = false;
    std::optional<QVariant> m_result;
    std::vector<PoppedAwaiter*> m_waiters;
};

class RouteStack final : public QObject {
    Q_OBJECT
public:
    // The name topName() gives while nothing is open over the root's own content.
    static inline const QString kRootName = QStringLiteral("/");

    // Lives on `root` (as its child) and stacks the pages over it. Animates on `driver`, or, without
    // one, on the root's animation scope; with neither, or when motion is reduced, transitions
    // complete at once.
    explicit RouteStack(QWidget* root, AnimationDriver* driver = nullptr);
    // Every push still waiting completes with nothing; the pages go with the stack.
    ~RouteStack() override;

    // The stack of the root view `widget` is in: the nearest ancestor (or `widget` itself) that holds
    // one, else the one stack inside `widget`'s window (overlays are children of the window, above
    // the root view). Null when there is none.
    static RouteStack* of(const QWidget* widget);

    QWidget* root() const { return m_root; }
    // The root's own content (its page): hidden, like the pages below, while an opaque route is
    // fully in, so neither the keyboard nor assistive technology reaches what the route covers.
    void setContent(QWidget* content);

    // Puts `route` on top, builds its page and animates it in. Completes with the value the route is
    // popped with, or with nothing when it is popped without one or the stack goes first. When the
    // page builder throws, nothing is pushed and the task fails with that exception.
    QCoro::Task<std::optional<QVariant>> push(std::unique_ptr<Route> route);

    // Pops the top route unless its willPop refuses; true when it popped.
    bool maybePop(std::optional<QVariant> value = std::nullopt);
    // Pops the top route without asking; false when nothing is open.
    bool pop(std::optional<QVariant> value = std::nullopt);
    // Pops, without asking, every route above the topmost one named `name` (all of them when none is).
    void popUntil(const QString& name);

    // The top route, null while nothing is open.
    Route* top() const { return m_routes.empty() ? nullptr : m_routes.back(); }
    bool isTop(const Route* route) const { return route && route == top(); }
    // The top route's name; kRootName while nothing is open; empty for an unnamed route (an overlay).
    QString topName() const;
    // The open routes, bottom first (not those still animating out).
    const std::vector<Route*>& routes() const { return m_routes; }

    // An overlay that shows, places and animates its own `widget` joins the stack on top, as a route
    // of `kind` (sheet or dialog). A pop calls `close`, which must end with detach(). The route is
    // the stack's; it goes at detach() or with the stack.
    Route* attach(QWidget* widget, RouteKind kind, std::function<void(std::optional<QVariant>)> close,
                  QString name = {});
    // Takes the attached route off the stack (wherever it is) without calling its close.
    void detach(Route* route);

signals:
    // The top route changed (a push, a pop, an overlay attached or detached).
    void topChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void remove(Route* route, std::optional<QVariant> value);
    void animate(Route* route, bool forward);
    void applyTransition(Route* route);
    void retire(Route* route);
    void updateCovered();
    void focusTop(Route* leaving);
    AnimationDriver* driver() const;

    QWidget* m_root;
    QPointer<QWidget> m_content;
    AnimationDriver* m_driver;
    std::vector<Route*> m_routes;
    // Popped routes still animating out, drawn above the open ones.
    std::vector<Route*> m_leaving;
};

} // namespace fc::ui

Q_DECLARE_METATYPE(fc::ui::RouteAnimationStatus)
