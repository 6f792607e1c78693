// The browse view's placeholders of files dragged or dropped from the desktop: the open gap among
// the song rows (at most three placeholder rows and "+N more") and the placeholder tile of the song
// grid. Both fade while the files upload and pulse while shown.

#include "screens/library/browse/library_browse_view.h"
#include "screens/library/library_screen.h"
#include "ui/components/theme_scope.h"
#include "ui/dragdrop/os_drop_widgets.h"

#include <QPainter>

namespace fc::screens {

namespace {

// Uploading placeholders are drawn faded; hovering ones at full strength.
bool dropIsPending(const ui::OsDropController& drops)
{
    return !drops.hover().insertIndex && drops.pending();
}

} // namespace

void LibraryBrowseView::followDrops()
{
    m_dropPulse = std::make_unique<ui::PulseClock>(m_in.animations, [this] {
        if (m_phantom)
            viewport()->update();
    });
    connect(&m_screen.osDrop(), &ui::OsDropController::changed, this, [this] {
        refresh();
        m_dropPulse->setRunning(m_phantom.has_value() && isVisible());
    });
}

std::optional<QRectF> LibraryBrowseView::dropGapRect() const
{
    if (!m_dropGap)
        return std::nullopt;
    return m_dropGap->translated(0, -m_scrollY);
}

double LibraryBrowseView::dropGapHeight() const
{
    return ui::osDropGapHeight(m_screen.osDrop().phantomItems());
}

void LibraryBrowseView::paintDropGap(QPainter& p) const
{
    if (!m_dropGap)
        return;
    const ui::OsDropController& drops = m_screen.osDrop();
    p.save();
    if (dropIsPending(drops))
        p.setOpacity(ui::kOsDropPendingOpacity);
    ui::paintOsDropGap(p, m_dropGap->translated(0, -m_scrollY), drops.phantomItems(), ui::themeOf(this), m_dropPulse->opacity(),
                       layoutDirection());
    p.restore();
}

void LibraryBrowseView::paintPhantomTile(QPainter& p, const QRectF& rect) const
{
    const ui::OsDropController& drops = m_screen.osDrop();
    p.save();
    if (dropIsPending(drops))
        p.setOpacity(ui::kOsDropPendingOpacity);
    ui::paintOsDropTileSkeleton(p, rect.topLeft(), rect.width(), drops.phantomItems(), ui::themeOf(this), m_dropPulse->opacity());
    p.restore();
}

} // namespace fc::screens
