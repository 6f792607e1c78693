#pragma once
// The widgets of the library's in-window drags: the trash at the foot of the browse view, the
// wrapper that makes a crumb of the path a drop target, and the folder cover that flies to the
// queue panel after a folder's songs were queued.

#include "screens/library/library_drag.h"
#include "ui/art/folder_art.h"
#include "ui/theme/motion.h"

#include <QWidget>

#include <memory>

namespace fc::screens {

// A round target: 56 across in the error container colour while idle, 72 in the error colour while
// a drag holds it (over 120 ms); it fades in and out over 150 ms with the drag and never takes the
// pointer (the drag keeps it).
class TrashDropTarget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kExtent = 72;
    TrashDropTarget(LibraryDragEngine::ChipSignal& chip, ui::AnimationDriver& animations, QWidget* parent);

    bool armed() const { return m_armed; }
    // Fades in (a drag in flight) or out.
    void setShown(bool shown);
    bool shown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    LibraryDragEngine::ChipSignal& m_chip;
    ui::AnimationDriver& m_animations;
    bool m_armed = false;
    bool m_shown = false;
    double m_armT = 0, m_opacity = 0;
    std::unique_ptr<ui::Animation> m_armAnimation, m_fade;
};

// A crumb of the path as a drop target: armed while the chip signal holds the move up to its folder
// (none: the top level), it puts a rounded tint behind the crumb; at least 40 high.
class CrumbTarget final : public QWidget {
    Q_OBJECT
public:
    CrumbTarget(const LibraryMoveTarget& target, LibraryDragEngine::ChipSignal& chip, QWidget* crumb, QWidget* parent = nullptr);

    bool armed() const { return m_armed; }
    QWidget* crumb() const { return m_crumb; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LibraryMoveTarget m_target;
    QWidget* m_crumb;
    bool m_armed = false;
};

// A folder's cover flying from `start` to `destination` (window coordinates) over the window's
// content along flyGhostFrame for 620 ms; it removes itself at the end and ignores the pointer.
class FolderFlyGhost final : public QWidget {
    Q_OBJECT
public:
    FolderFlyGhost(const QRectF& start, QPointF destination, ui::FolderArtSpec art, ui::AnimationDriver& animations, QWidget* window);
    void start();
    // The frame shown now (tests).
    const FlyGhostFrame& frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void step(double v);

    QRectF m_start;
    QPointF m_destination;
    ui::FolderArtSpec m_art;
    ui::AnimationDriver& m_animations;
    std::unique_ptr<ui::Animation> m_run;
    FlyGhostFrame m_frame;
};

} // namespace fc::screens
