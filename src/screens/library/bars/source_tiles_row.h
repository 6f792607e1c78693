#pragma once
// The row of source tiles that switches the library screen's tabs: Library, My playlists, Synced and,
// when the server offers it, Apple Music. Each tile is a button that exposes whether it is the tab
// shown; a tile that needs a link draws dimmed with a "Link" badge. The tiles scroll sideways with
// their own scrollbar; a wheel over them scrolls the row until it reaches an end, then the page.

#include "screens/library/bars/library_bar_rules.h"

#include <QAbstractButton>
#include "ui/layout/side_scroll_area.h"

#include <functional>
#include <vector>

class QHBoxLayout;

namespace fc::screens {

class SourceTile final : public QAbstractButton {
    Q_OBJECT
public:
    SourceTile(SourceTileSpec spec, bool compact, QWidget* parent = nullptr);

    const SourceTileSpec& spec() const { return m_spec; }
    bool compact() const { return m_compact; }
    // The badge drawn at the end (none in a compact tile without a link).
    std::optional<QString> badge() const { return m_spec.badge(m_compact); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A tile stays selected until the screen says otherwise: a press never toggles it.
    void nextCheckState() override {}
    // Return and Enter choose the tile as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    QFont badgeFont() const;

    SourceTileSpec m_spec;
    bool m_compact;
    bool m_hovered = false;
};

class SourceTilesRow final : public ui::SideScrollArea {
    Q_OBJECT
public:
    explicit SourceTilesRow(std::function<void(const SourceTileSpec&)> onTap, QWidget* parent = nullptr);

    // Remakes the tiles when they or the compact flag changed.
    void setTiles(std::vector<SourceTileSpec> tiles, bool compact);
    const std::vector<SourceTile*>& tiles() const { return m_tileWidgets; }
    SourceTile* tileFor(LibraryTab tab) const;
    bool compact() const { return m_compact; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    std::function<void(const SourceTileSpec&)> m_onTap;
    std::vector<SourceTileSpec> m_specs;
    bool m_compact = false;
    bool m_made = false;
    QWidget* m_strip;
    QHBoxLayout* m_line;
    std::vector<SourceTile*> m_tileWidgets;
};

} // namespace fc::screens
