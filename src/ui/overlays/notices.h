#pragma once
// Notices at the bottom of the window. showAppSnackBar is the one way a screen shows an outcome or
// an error: every call is logged ("[snackbar/<tone>] …"), but only errors and notices with an
// action are shown; confirmations and information without an action stay in the log.
//
// The root view owns one NoticeHost; it shows one notice at a time, and a new notice replaces the
// one on screen (which leaves with its exit animation). A notice without an action closes after
// 3 s; one with an action stays until the action is pressed, it is swiped away or replaced.

#include "ui/components/component_rules.h"
#include "ui/theme/motion.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace fc::ui {

struct SnackBarOptions {
    std::optional<QString> actionLabel;
    std::function<void()> onAction;
    AppToast tone = AppToast::info;
};

// One notice on screen: a floating rounded bar with the message and, when given, an action.
class NoticeBar final : public QWidget {
    Q_OBJECT
public:
    NoticeBar(const QString& message, const SnackBarOptions& options, QWidget* parent);

    AppToast tone() const { return m_tone; }
    NoticeColors colors() const;

signals:
    void actionPressed();
    void swipedAway();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppToast m_tone;
    double m_pressX = 0;
};

class NoticeHost final : public QObject {
    Q_OBJECT
public:
    // Lives on `root` (the root view) and places notices at its bottom edge.
    NoticeHost(QWidget* root, Scheduler& scheduler, AnimationDriver& driver);
    ~NoticeHost() override;

    // The host of the window `context` is in, or null.
    static NoticeHost* of(const QWidget* context);

    void show(const QString& message, const SnackBarOptions& options);
    // The notice on screen (not one that is leaving), or null.
    NoticeBar* current() const { return m_current; }
    // Removes the notice on screen with its exit animation.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(NoticeBar* bar) const;

    QWidget* m_root;
    Scheduler& m_scheduler;
    AnimationDriver& m_driver;
    QPointer<NoticeBar> m_current;
    std::unique_ptr<Timer> m_autoClose;
    std::vector<std::unique_ptr<Animation>> m_exits;
};

// Logs the notice and, by the rules above, shows it in the host of `context`'s window. Never throws;
// without a host it only logs.
void showAppSnackBar(const QWidget* context, const QString& message, const SnackBarOptions& options = {});

// The error notice for a room command that did not go out; the caller puts its control back to the
// room's value.
void showRoomChangeNotSaved(const QWidget* context);

} // namespace fc::ui
