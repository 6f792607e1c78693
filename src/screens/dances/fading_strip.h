#pragma once
// The dance row's horizontal strip of chips, its ends fading while content lies beyond.

#include "screens/dances/dance_row_rules.h"

#include <QScrollArea>

class QHBoxLayout;

namespace fc::screens {

// The horizontal strip of chips, its ends fading through an alpha mask while content lies beyond.
class FadingStrip final : public QScrollArea {
    Q_OBJECT
public:
    explicit FadingStrip(QWidget* parent = nullptr);

    QHBoxLayout* chips() const { return m_chips; }
    FadingEdgeFlags edges() const { return m_edges; }

signals:
    // Less than a strip's width of content lies ahead of what is in view (scrolled by wheel, by a
    // drag or to a chip that took the focus, or the content is too short to fill the strip).
    void nearEnd();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void onMetrics(bool force = false);
    void applyMask();

public:
    class AlphaMask;

    QHBoxLayout* m_chips;
    class AlphaMask* m_mask;
    FadingEdgeFlags m_edges;
};

} // namespace fc::screens
