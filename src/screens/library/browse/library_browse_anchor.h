#pragma once
// A painted row or tile of the browse view as the screen's geometry registries see it (the layout
// registers the anchors of the items in view; the view drops them with itself).

#include "screens/library/browse/library_browse_view.h"

#include <string>

namespace fc::screens {

class LibraryBrowseView::Anchor final : public ui::RowGeometryRegistry::Row {
public:
    Anchor(LibraryBrowseView* view, std::string id, ui::RowGeometryRegistry* registry)
        : m_view(view)
        , m_id(std::move(id))
        , m_registry(registry)
    {
        m_registry->registerRow(QString::fromStdString(m_id), this);
    }
    ~Anchor() override { m_registry->unregisterRow(QString::fromStdString(m_id), this); }
    bool isMounted() const override { return true; }
    std::optional<QRectF> windowRect() const override
    {
        const int item = m_view->itemOf(m_id, m_hint);
        if (item < 0 || !m_view->isVisible())
            return std::nullopt;
        m_hint = item;
        // Where it shows now: rows and tiles sliding out of a dragged item's way are seen moving.
        QRectF rect = m_view->shiftedRect(item);
        const LibraryBrowseView::Item& entry = m_view->items()[std::size_t(item)];
        // A folder tile's drop anchor is its cover, not the name below it.
        if (m_view->usesGrid() && entry.section == Section::folders)
            rect.setHeight(rect.width());
        if (!rect.intersects(QRectF(m_view->viewport()->rect())))
            return std::nullopt;
        const QPoint origin = m_view->viewport()->mapTo(m_view->window(), QPoint(0, 0));
        return rect.translated(origin);
    }
    QWidget* context() const override { return m_view; }
    // Where the item stood when last seen: checked first, so a drag asking for every anchor's
    // rectangle on each move does not search the whole folder each time.
    void setHint(int item) { m_hint = item; }

private:
    LibraryBrowseView* m_view;
    std::string m_id;
    ui::RowGeometryRegistry* m_registry;
    mutable int m_hint = -1;
};

} // namespace fc::screens
