#pragma once
// The steps of a staged view (StagedView) that makes its parts in one go and lists its rows in a
// column that makes only the rows in view: the parts, then their styles and layout at the size the
// view will show at, then the rows in view, styled and measured at the width they show at. The plan
// editors are made so, and the order of the steps and the rule for a view shown before it is whole
// are kept here once rather than in each of them.

#include <QWidget>

#include <functional>

namespace fc::ui {

// How a staged view is made: whole at once (an owner that shows it at once), or over several turns
// while hidden, for an owner that keeps the view it replaces until this one is ready.
enum class StagedBuild { whole, staged };

class StagedSteps final {
public:
    // `makeParts` makes the view's parts (from its inputs as they are then); `makeRowsInView` has its
    // list make the rows in view. Both are called only by the steps.
    StagedSteps(QWidget& view, std::function<void()> makeParts, std::function<void()> makeRowsInView);

    // The parts made in one go, the view's whole at once (StagedBuild::whole).
    void makeWhole();
    // Whether the parts are made (from the first step on; after makeWhole once it returns).
    bool partsMade() const { return m_step != Step::none; }
    // Whether every step has run (StagedView::prepared).
    bool whole() const { return m_step == Step::whole; }
    // The next step (StagedView::prepareNext).
    void next();
    // Called as the view is shown or hidden (QWidget::setVisible, before the toolkit's): shown before
    // it is whole (its owner did not wait), what is left is made now.
    void beforeVisible(bool visible);

private:
    enum class Step { none, parts, laidOut, whole };

    QWidget& m_view;
    std::function<void()> m_makeParts;
    std::function<void()> m_makeRowsInView;
    Step m_step = Step::none;
};

} // namespace fc::ui
