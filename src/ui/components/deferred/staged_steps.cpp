#include "ui/components/deferred/staged_steps.h"

#include "ui/components/deferred/staged_view.h"

namespace fc::ui {

StagedSteps::StagedSteps(QWidget& view, std::function<void()> makeParts, std::function<void()> makeRowsInView)
    : m_view(view)
    , m_makeParts(std::move(makeParts))
    , m_makeRowsInView(std::move(makeRowsInView))
{
}

void StagedSteps::makeWhole()
{
    m_makeParts();
    m_step = Step::whole;
}

void StagedSteps::next()
{
    switch (m_step) {
    case Step::none:
        // From the view's inputs and its width as they are now.
        m_step = Step::parts;
        m_makeParts();
        break;
    case Step::parts:
        // Styled and laid out at the size it will show at: a list places its view.
        settleHidden(&m_view);
        m_step = Step::laidOut;
        break;
    case Step::laidOut:
        // The rows in view, styled and measured at the width they show at.
        m_makeRowsInView();
        settleHidden(&m_view);
        m_step = Step::whole;
        break;
    case Step::whole:
        break;
    }
}

void StagedSteps::beforeVisible(bool visible)
{
    while (visible && !whole())
        next();
}

} // namespace fc::ui
