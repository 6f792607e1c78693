/*
 * Paints the drag's drop targets and the cover that flies to the queue. Trash and crumb both
 * listen to one chip signal held by reference: each derives its own armed flag from the signal's
 * value and repaints when that flag flips. Trash animations start from the value on show, so a
 * change of mind halfway turns back without a jump. The ghost works by frames: step() takes one
 * from flyGhostFrame, moves the widget around its centre, and paintEvent draws the cover from the
 * same frame in the widget's middle.
 */
#include "screens/library/library_drag_widgets.h"

#include "l10n/library_drag_texts.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fc::screens {

namespace {

// Blends each channel, alpha included, in a straight line: red 0.2 to 0.6 at t 0.25 gives 0.3.
// Keep t within 0 to 1, as fromRgbF takes no channel outside that range for an ordinary colour.
QColor dragMix(quint32 from, quint32 to, double t)
{
    const QColor a = QColor::fromRgba(from), b = QColor::fromRgba(to);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

} // namespace

// ---- the trash ----

TrashDropTarget::TrashDropTarget(LibraryDragEngine::ChipSignal& chip, ui::AnimationDriver& animations, QWidget* parent)
    : QWidget(parent)
    , m_chip(chip)
    , m_animations(animations)
{
    setObjectName(QStringLiteral("libraryTrashTarget"));
    setAccessibleName(l10n::LibraryDragTexts::trash());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget has the armed size from the start, so growing the circle needs a repaint but no
    // new layout.
    setFixedSize(kExtent, kExtent);
    connect(&m_chip, &StateHolder::changed, this, &TrashDropTarget::follow);
    hide();
}

void TrashDropTarget::follow()
{
    const bool armed = m_chip.value() && m_chip.value()->kind == LibraryMoveTarget::Kind::trash;
    if (armed == m_armed)
        return;
    m_armed = armed;
    // An arming left at 0.5 runs back from 0.5 to 0, again over the full 120 ms.
    const double from = m_armT, to = armed ? 1.0 : 0.0;
    m_armAnimation = m_animations.animate(Millis{120}, ui::Easing::easeInOutCubic, [this, from, to](double p) {
        m_armT = from + (to - from) * p;
        update();
    });
}

void TrashDropTarget::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // Shown before the fade in, since a hidden widget is not painted; hiding has to wait for the
    // end of the fade out.
    if (shown)
        show();
    const double from = m_opacity, to = shown ? 1.0 : 0.0;
    m_fade = m_animations.animate(Millis{150}, ui::Easing::easeInOutCubic, [this, from, to](double p) {
        m_opacity = from + (to - from) * p;
        // A fade in reaches 1 as well, so m_shown decides whether this end hides the trash.
        if (p >= 1 && !m_shown)
            hide();
        update();
    });
}

void TrashDropTarget::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // Halfway, at 0.5, the circle is 64 across and the icon 32; the icon's colour switches there
    // in one step instead of blending.
    const double diameter = 56 + 16 * m_armT;
    const QRectF circle(QPointF(width() / 2.0 - diameter / 2, height() / 2.0 - diameter / 2), QSizeF(diameter, diameter));
    p.setPen(Qt::NoPen);
    p.setBrush(dragMix(theme.colors.errorContainer, theme.colors.error, m_armT));
    p.drawEllipse(circle);
    const quint32 ink = m_armT >= 0.5 ? theme.colors.onError : theme.colors.onErrorContainer;
    ui::paintIcon(p, circle, ui::icons::kDelete, 28 + 8 * m_armT, ink);
}

// ---- a crumb ----

CrumbTarget::CrumbTarget(const LibraryMoveTarget& target, LibraryDragEngine::ChipSignal& chip, QWidget* crumb, QWidget* parent)
    : QWidget(parent)
    , m_target(target)
    , m_crumb(crumb)
{
    setObjectName(QStringLiteral("libraryCrumbTarget"));
    setAccessibleName(l10n::LibraryDragTexts::crumbTarget(crumb->accessibleName().isEmpty() ? crumb->objectName() : crumb->accessibleName()));
    setMinimumHeight(40);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    // The layout makes the crumb a child of this widget, so the crumb is deleted with it and
    // m_crumb needs no guard against that.
    line->addWidget(crumb, 0, Qt::AlignVCenter);
    connect(&chip, &StateHolder::changed, this, [this, &chip] {
        // Compares the whole target, since the kind alone would not tell one crumb from another.
        // An empty signal equals no target, so clearing it disarms the crumb.
        const bool armed = chip.value() == m_target;
        if (armed == m_armed)
            return;
        m_armed = armed;
        update();
    });
}

void CrumbTarget::paintEvent(QPaintEvent*)
{
    if (!m_armed)
        return;
    // A child paints after its parent, so the tint stays behind the crumb.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = QColor::fromRgba(ui::themeOf(this).colors.primaryContainer);
    tint.setAlphaF(0.6f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

// ---- the flying cover ----

FolderFlyGhost::FolderFlyGhost(const QRectF& start, QPointF destination, ui::FolderArtSpec art, ui::AnimationDriver& animations,
                               QWidget* window)
    : QWidget(window)
    , m_start(start)
    , m_destination(destination)
    , m_art(std::move(art))
    , m_animations(animations)
{
    setObjectName(QStringLiteral("folderFlyGhost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Sets frame and geometry before the first show; without it the ghost would appear at a
    // default place.
    step(0);
}

void FolderFlyGhost::start()
{
    show();
    raise();
    m_run = m_animations.animate(Millis{kFlyGhostMs}, ui::Easing::linear, [this](double v) {
        step(v);
        // Deletion waits for the event loop, because this callback belongs to the animation that
        // m_run owns.
        if (v >= 1)
            deleteLater();
    });
}

void FolderFlyGhost::step(double v)
{
    m_frame = flyGhostFrame(m_start, m_destination, v);
    // The lowest shadow layer grows by 3 and shifts down by 4.5, so it reaches 7.5 beyond the
    // cover and fits in the 8. A cover of 100 gives a widget about 116 wide.
    const double half = m_frame.size / 2 + 8; // room for the shadow
    setGeometry(QRectF(m_frame.centre - QPointF(half, half), QSizeF(2 * half, 2 * half)).toAlignedRect());
    update();
}

void FolderFlyGhost::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_frame.opacity);
    const QRectF box(QPointF(width() / 2.0 - m_frame.size / 2, height() / 2.0 - m_frame.size / 2), QSizeF(m_frame.size, m_frame.size));
    // Corners are 12% of the size but at least 6: 12 at size 100, still 6 at size 40.
    const double radius = std::max(6.0, m_frame.size * 0.12);
    for (int i = 3; i >= 1; --i) { // a soft shadow
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawRoundedRect(box.translated(0, 1.5 * i).adjusted(-i, -i, i, i), radius + i, radius + i);
    }
    // The clip comes after the shadow, which lies partly outside the cover and would be cut off by
    // it.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    p.setClipPath(clip);
    ui::paintFolderArt(p, box, m_art);
    p.restore();
}

} // namespace fc::screens
