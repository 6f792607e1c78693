#pragma once
// A view made over several turns of the event loop while it is hidden, so that no turn holds the
// window long, and shown whole in one go: its owner keeps the view it replaces on screen until the
// new one is ready, so no blank or half-made view is ever painted.
//
// The view makes one part per step (StagedView::prepareNext); between steps the loop repaints and
// takes input. StagedPreparation runs the steps a turn apart and tells the owner, in a turn of its
// own, once the view is whole; dropped, or once the view is gone, it runs nothing more. A view's step lays out and styles
// what it made while hidden with settleHidden(), so showing it later has nothing left to do but paint.

#include "util/time/clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace fc::ui {

class StagedView {
public:
    virtual ~StagedView() = default;
    // Whether every part is made.
    virtual bool prepared() const = 0;
    // Makes the next part of the view.
    virtual void prepareNext() = 0;
};

// The staged view `widget` is, if it is one that still has parts to make.
StagedView* unpreparedView(QWidget* widget);

class StagedPreparation final {
public:
    // Hides `view` and runs its steps, the first a turn from now, then calls `ready` a turn after
    // the last.
    StagedPreparation(Scheduler& scheduler, QWidget* view, std::function<void()> ready);
    ~StagedPreparation();
    StagedPreparation(const StagedPreparation&) = delete;
    StagedPreparation& operator=(const StagedPreparation&) = delete;

private:
    void step();

    Scheduler& m_scheduler;
    QPointer<QWidget> m_view;
    std::function<void()> m_ready;
    std::unique_ptr<Timer> m_next;
};

// Styles `widget` and its children and lays them out at the sizes they have, as showing it would:
// each layout is activated and each widget's pending move and resize reach it (a hidden widget
// gets them only when shown), so a scroll area places its viewport and a list fills it.
void settleHidden(QWidget* widget);

} // namespace fc::ui
