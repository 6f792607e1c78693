#pragma once
// The queue panel's own files share the queue area's widget.

#include "screens/queue/queue_panel.h"

#include <QWidget>

namespace fc::screens {

// The queue area: the timeline (or the empty views), the pinned header over its top, the floating
// actions over its bottom-right corner and the side panel beside it.
class QueuePanel::Area final : public QWidget {
public:
    Area(QueuePanel& panel, QWidget* parent)
        : QWidget(parent)
        , m_panel(panel)
    {
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        m_panel.updateArea();
        m_panel.schedulePinnedHeaderRecompute();
    }

private:
    QueuePanel& m_panel;
};

} // namespace fc::screens
