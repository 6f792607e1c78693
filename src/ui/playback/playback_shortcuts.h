#pragma once
// PlaybackShortcuts: the application-wide key handler of playback, above every page. It filters the
// application's events and sees each key press once. Media keys, Ctrl/Meta+K and the shortcuts
// sheet's key act as the window receives them, before any widget; Space, the arrows and the studio
// keys first go to the focused control (a button, switch, segment, row, slider or stepper uses
// them) and act only when nothing on the way from it to the root view's window took them. A key it
// acts on goes no further; every other key reaches the widgets as usual.
//
// Only key-downs act (repeats and releases never do, so holding a key does not repeat its action).
// In order: media keys; Ctrl/Meta+K (search, also while typing); nothing more while a text field has
// the focus; "?" (or Shift+"/") opens the shortcuts sheet once; the studio keys ("[" "]" tempo, "0"
// speed reset, "B" break, "S" reroll, "V" stage view: in a room, without Ctrl, Meta or Alt); Space
// toggles play; Ctrl+Right / Ctrl+Left go to the next / previous song in a room.

#include "ui/playback/playback_actions.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QKeyEvent;

namespace fc::ui {

// label, " (", shortcut, ")".
QString tooltipWithShortcut(const QString& label, const QString& shortcut);

class PlaybackShortcuts final : public QObject {
    Q_OBJECT
public:
    // Opens the shortcuts sheet on `context` and completes when it closes.
    using SheetOpener = std::function<QCoro::Task<>(QWidget* context)>;

    // Starts handling keys at once and stops when destroyed. `root` is the application's root view,
    // on which the shortcuts sheet opens; `actions` must outlive the handler. Without `openSheet`
    // the standard shortcuts sheet opens.
    PlaybackShortcuts(PlaybackActions& actions, QWidget* root, SheetOpener openSheet = {}, QObject* parent = nullptr);
    ~PlaybackShortcuts() override;

    // The rules on one key event: true when handled.
    bool handleKey(const QKeyEvent& event);

    // Set while the sheet this handler opened is open.
    bool sheetOpen() const { return m_sheetOpen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleStudioKey(const QKeyEvent& event);
    bool openSheet();

    PlaybackActions& m_actions;
    QPointer<QWidget> m_root;
    SheetOpener m_openSheet;
    bool m_sheetOpen = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Whether `widget` is an editable text field or lies inside one.
bool isTextInput(const QWidget* widget);

} // namespace fc::ui
