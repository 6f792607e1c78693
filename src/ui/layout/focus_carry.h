#pragma once
// The keyboard focus carried across a part of a screen that is made again from scratch (a page
// redrawn from its model, an editor's list rebuilt for a new value): the control that had it is
// known the way a user tells it apart (its kind, object name and accessible name, and those of the
// parts around it), and the control that stands in its place in the new part takes the focus back,
// instead of the focus falling to whatever comes next in the window.
//
// A part made again later (after a request, over a loading state) keeps the focus meanwhile on a
// holder that stays (the page itself, named); a user who moves the focus from there ends the wait.

#include <QPointer>
#include <QStringList>

class QWidget;

namespace fc::ui {

class FocusCarry {
public:
    // Before `part` goes: when the focus is in it, remembers the control that has it, as seen from
    // `root` (which stays). With `holder`, the focus waits there until the control is back.
    void leave(const QWidget* part, const QWidget* root, QWidget* holder = nullptr);
    // After the part is made again under `root`: the control in the place of the one remembered
    // takes the focus. While it is not there yet (or disabled) a carry with a holder waits for the
    // next call; one without ends. True when nothing waits any more.
    bool arrive(const QWidget* root);
    bool waiting() const { return !m_path.isEmpty(); }
    void forget();

private:
    QStringList m_path;
    QPointer<QWidget> m_holder;
};

} // namespace fc::ui
