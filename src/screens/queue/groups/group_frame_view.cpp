/*
 * Draws the frames around grouped rows of the queue and the header pinned over the list. For a
 * timeline row, GroupFrameDecor first takes a plan, which creates, reuses or retires one
 * GroupHeaderRow per starting frame, then places those rows and paints backgrounds, progress and
 * stripes from the row's layout; plan and layout are matched by frame index. The pinned view holds
 * the same header row in compact form and cross-fades between pictures of it when the group
 * changes, emitting appearanceChanged as it goes. The shadow is a separate widget that draws a
 * cached, blurred image below the box it is given.
 */
#include "screens/queue/groups/group_frame_view.h"

#include "ui/art/box_blur.h"
#include "ui/components/component_rules.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace fc::screens {

namespace {

// Side of a header button's square in px. The icon and the text are offset by it too, so a change
// here moves the whole row.
constexpr double kButton = 48;
constexpr Millis kPinnedChange{220};

// A round leaves the switch and takes the icon after it, so a value without a case of its own gets
// the numbered list as well.
char16_t kindGlyph(GroupKind kind)
{
    switch (kind) {
    case GroupKind::heat: return ui::icons::kLayers;
    case GroupKind::social: return ui::icons::kNightlife;
    case GroupKind::round: break;
    }
    return ui::icons::kFormatListNumbered;
}

// Only a heat gets the plain container tone; rounds and socials share the higher one, which is
// also the colour of the pinned header's box.
quint32 frameBackground(const ui::AppTheme& theme, GroupKind kind)
{
    return kind == GroupKind::heat ? theme.colors.surfaceContainer : theme.colors.surfaceContainerHigh;
}

// A box with its top corners rounded when `top`, its bottom corners when `bottom`.
QPainterPath framePath(const QRectF& rect, bool top, bool bottom, double radius)
{
    QPainterPath path;
    // Each radius is capped at half the height so that the top and bottom arcs cannot overlap on a
    // low box: with height 20 and radius 16 both become 10. The width is not considered, so
    // callers need boxes at least two radii wide.
    const double rt = top ? std::min(radius, rect.height() / 2) : 0;
    const double rb = bottom ? std::min(radius, rect.height() / 2) : 0;
    // The outline runs clockwise from just below the top left corner. Qt counts angles
    // counter-clockwise, hence the sweeps of -90. A square corner has radius 0: its arc is skipped
    // and the lines meet in the corner itself.
    path.moveTo(rect.left(), rect.top() + rt);
    if (rt > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * rt, 2 * rt), 180, -90);
    path.lineTo(rect.right() - rt, rect.top());
    if (rt > 0)
        path.arcTo(QRectF(rect.right() - 2 * rt, rect.top(), 2 * rt, 2 * rt), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - rb);
    if (rb > 0)
        path.arcTo(QRectF(rect.right() - 2 * rb, rect.bottom() - 2 * rb, 2 * rb, 2 * rb), 0, -90);
    path.lineTo(rect.left() + rb, rect.bottom());
    if (rb > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * rb, 2 * rb, 2 * rb), 270, -90);
    path.closeSubpath();
    return path;
}

} // namespace

// ---- GroupHeaderRow ------------------------------------------------------------------------------------------

GroupHeaderRow::GroupHeaderRow(bool compact, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_toggle(new ui::GlyphButton(ui::icons::kExpandMore, groupToggleLabel(GroupKind::round, false), ui::GlyphButtonLook::header(), this))
{
    m_toggle->setToolTip({});
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        const auto toggle = m_handlers.onToggle; // the toggle rebuilds the rows, which may replace this row's handlers
        if (toggle)
            toggle();
    });
}

void GroupHeaderRow::setContent(const GroupHeaderContent& content, GroupHeaderHandlers handlers)
{
    // The handlers are replaced on every call, even when the buttons stay. The click slots look
    // them up in m_handlers at the time of the click, so a kept button calls the new ones.
    m_handlers = std::move(handlers);
    // This must be compared before m_content is overwritten, or the new actions would be compared
    // with themselves. Equal actions keep their buttons, so a refresh that changes only texts does
    // not take away a button that is being pressed or has the focus.
    const bool sameButtons = content.actions == m_content.actions && m_buttons.size() == content.actions.size();
    m_content = content;
    // The pinned header always shows its group expanded.
    const bool collapsed = !m_compact && content.collapsed;
    m_toggle->setGlyph(collapsed ? ui::icons::kChevronRight : ui::icons::kExpandMore);
    m_toggle->setTip(groupToggleLabel(content.kind, collapsed));
    m_toggle->setToolTip({}); // the queue area shows no tooltips: the name is for assistive technology
    if (!sameButtons) {
        for (ui::GlyphButton* button : m_buttons) {
            // Deletion waits for the event loop, so the old button is hidden now to keep it from
            // showing beside its replacement.
            button->hide();
            button->deleteLater(); // it may be the button being pressed
        }
        m_buttons.clear();
        for (const GroupHeaderActionSpec& spec : content.actions) {
            auto* button = new ui::GlyphButton(spec.icon, spec.tooltip, ui::GlyphButtonLook::header(), this);
            button->setToolTip({});
            button->setObjectName(QStringLiteral("groupHeaderAction"));
            // New buttons take over the row's current opacity, because setOpacity returns early
            // for an unchanged value and would not reach them.
            button->setOpacity(m_opacity);
            const GroupHeaderActionKind kind = spec.kind;
            connect(button, &QAbstractButton::clicked, this, [this, kind] {
                // Copied before the call for the same reason as the toggle: the action may lead
                // back to setContent, which would destroy the stored function while it runs.
                const auto action = m_handlers.onAction;
                if (action)
                    action(kind);
            });
            button->show();
            m_buttons.push_back(button);
        }
    }
    setAccessibleName(m_content.subtitle.isEmpty() ? m_content.title : m_content.title + QStringLiteral(", ") + m_content.subtitle);
    // The number of buttons decides how much width the text has, so the text rectangle is computed
    // again before the repaint.
    place();
    update();
}

// The painter's opacity in paintEvent covers only the icon and the texts. The buttons are child
// widgets that paint themselves, so each is told separately.
void GroupHeaderRow::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    m_toggle->setOpacity(opacity);
    for (ui::GlyphButton* button : m_buttons)
        button->setOpacity(opacity);
    update();
}

// A repaint is enough: the fonts are built in paintEvent, and the text rectangle does not depend
// on the scale.
void GroupHeaderRow::setTextScale(double scale)
{
    m_textScale = scale;
    update();
}

void GroupHeaderRow::resizeEvent(QResizeEvent*) { place(); }

// Sets the button geometry and m_textRect, which paintEvent relies on. It has to run after a
// change of size or of the buttons.
void GroupHeaderRow::place()
{
    const double top = (height() - kButton) / 2;
    m_toggle->setGeometry(QRectF(2, top, kButton, kButton).toAlignedRect());
    double right = width() - 2;
    // Buttons are placed from the right edge inwards, last one first, so they read left to right
    // in the order of the actions.
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) {
        (*it)->setGeometry(QRectF(right - kButton, top, kButton, kButton).toAlignedRect());
        right -= kButton;
    }
    const double iconBox = m_compact ? 18 : 20;
    const double left = 2 + kButton + iconBox + 10;
    // With width 400 and two buttons in the full form, right ends at 398 - 96 = 302 and left is 2
    // + 48 + 20 + 10 = 80, which leaves 302 - 80 - 4 = 218 px for the text. In a row too narrow
    // for everything the width stops at 0 instead of going negative.
    m_textRect = QRectF(left, 0, std::max(0.0, right - left - 4), height());
}

void GroupHeaderRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const ui::AppTheme& theme = ui::themeOf(this);
    // The icon size has to match iconBox in place(), which reserves the room for it to the left of
    // the text.
    const double iconSize = m_compact ? 18 : 20;
    ui::paintIcon(painter, QRectF(2 + kButton, (height() - iconSize) / 2, iconSize, iconSize), kindGlyph(m_content.kind), iconSize,
                  theme.colors.onSurfaceVariant);

    ui::TextStyle titleStyle = m_compact ? theme.text.titleSmall : theme.text.titleMedium;
    titleStyle.weight = !m_compact && m_content.kind == GroupKind::heat ? 800 : 700;
    const QFont titleFont = titleStyle.font(m_textScale);
    ui::TextStyle subStyle = theme.text.bodySmall;
    subStyle.tabularFigures = true;
    const QFont subFont = subStyle.font(m_textScale);
    const QFontMetricsF titleMetrics(titleFont), subMetrics(subFont);
    const bool hasSub = !m_content.subtitle.isEmpty();
    const double total = titleMetrics.height() + (hasSub ? subMetrics.height() : 0);
    // Title and subtitle are centred as one block. In a row 56 px high with lines of 20 and 16 px
    // the total is 36, so the title starts at 10 and the subtitle at 30; without a subtitle the
    // title alone is centred, at 18.
    double y = m_textRect.top() + (m_textRect.height() - total) / 2;
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(theme.colors.onSurface));
    painter.drawText(QRectF(m_textRect.left(), y, m_textRect.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     ui::elidedLine(titleMetrics, m_content.title, m_textRect.width()));
    if (hasSub) {
        y += titleMetrics.height();
        painter.setFont(subFont);
        painter.setPen(ui::fadedColor(theme.colors.onSurfaceVariant, 0.7));
        painter.drawText(QRectF(m_textRect.left(), y, m_textRect.width(), subMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         ui::elidedLine(subMetrics, m_content.subtitle, m_textRect.width()));
    }
}

// ---- GroupFrameDecor ---------------------------------------------------------------------------------------------

GroupFrameDecor::GroupFrameDecor(QWidget* row)
    : m_row(row)
{
}

GroupFrameDecor::~GroupFrameDecor() = default; // the header rows are the row's children

// Brings the header rows in line with the plan, matching them by frame index and not by group: a
// header kept at an index simply takes the new content. It does not position anything, so place()
// has to follow with the matching layout before a new header sits where it belongs.
void GroupFrameDecor::setPlan(const QueueRowPlan& plan, const std::function<GroupHeaderHandlers(std::size_t)>& handlers)
{
    m_plan = plan;
    // Headers past the new number of frames are retired before the resize, which would only drop
    // the pointers and leave the widgets showing on the row. Going from two frames to one retires
    // index 1.
    for (std::size_t i = plan.frames.size(); i < m_headers.size(); ++i)
        if (m_headers[i]) {
            m_headers[i]->hide();
            m_headers[i]->deleteLater(); // its button may be the one being pressed
        }
    m_headers.resize(plan.frames.size(), nullptr);
    for (std::size_t i = 0; i < plan.frames.size(); ++i) {
        const GroupFramePlan& frame = plan.frames[i];
        // A reference to the slot, so the assignments below update m_headers itself.
        GroupHeaderRow*& header = m_headers[i];
        // A frame that began in an earlier row has no header here. Its slot stays in the vector as
        // null to keep the indices equal to those of the plan.
        if (!frame.start) {
            if (header) {
                header->hide();
                header->deleteLater();
            }
            header = nullptr;
            continue;
        }
        if (!header) {
            header = new GroupHeaderRow(false, m_row);
            header->setObjectName(QStringLiteral("groupHeaderRow"));
            header->show();
        }
        header->setContent(frameHeaderContent(frame), handlers ? handlers(i) : GroupHeaderHandlers{});
    }
}

void GroupFrameDecor::place(const RowFrameLayout& layout)
{
    // Bounded by both lengths, since the layout comes from the caller and is not tied to the last
    // plan here.
    for (std::size_t i = 0; i < m_headers.size() && i < layout.frames.size(); ++i)
        if (m_headers[i])
            m_headers[i]->setGeometry(layout.frames[i].header.toAlignedRect());
}

void GroupFrameDecor::setOpacity(double opacity)
{
    for (GroupHeaderRow* header : m_headers)
        if (header)
            header->setOpacity(opacity);
}

std::vector<GroupHeaderRow*> GroupFrameDecor::headers() const
{
    std::vector<GroupHeaderRow*> out;
    for (GroupHeaderRow* header : m_headers)
        if (header)
            out.push_back(header);
    return out;
}

// Frames are painted in index order, so a later frame lies over the ones before it. The row calls
// this with its own painter, whose state is restored at the end.
void GroupFrameDecor::paint(QPainter& painter, const ui::AppTheme& theme, const RowFrameLayout& layout) const
{
    painter.save();
    painter.setPen(Qt::NoPen);
    // The box gives the geometry and the plan gives the progress, so only indices known to both
    // are drawn.
    for (std::size_t i = 0; i < layout.frames.size() && i < m_plan.frames.size(); ++i) {
        const FrameBox& box = layout.frames[i];
        const GroupFramePlan& frame = m_plan.frames[i];
        if (box.rect.height() <= 0)
            continue;
        const QPainterPath path = framePath(box.rect, box.roundTop, box.roundBottom, kFrameRadius);
        painter.setBrush(QColor::fromRgba(frameBackground(theme, box.kind)));
        painter.drawPath(path);
        // A collapsed header shows how far its group has played.
        if (frame.collapsed && frame.progress && frame.progress->total > 0 && !box.header.isEmpty()) {
            const double fraction = std::clamp(double(frame.progress->elapsed) / double(frame.progress->total), 0.0, 1.0);
            painter.save();
            // The clip keeps the fill inside the rounded corners; the inner save and restore lift
            // it again before the stripe is drawn.
            painter.setClipPath(path);
            painter.fillRect(QRectF(box.header.left(), box.header.top(), box.header.width() * fraction, box.header.height()),
                             ui::fadedColor(theme.colors.primary, box.kind == GroupKind::heat ? 0.14 : 0.18));
            painter.restore();
        }
        // The stripe: 3 px beside the header (from 4 px below the top), 2 px further down, ending
        // 4 px above the frame's bottom edge.
        const QColor stripe = ui::fadedColor(theme.colors.outline, 0.74);
        painter.setBrush(stripe);
        double y = box.rect.top();
        // The stripe stops short only where the frame ends. In a row where it goes on, the stripe
        // runs to the very edge and meets the one in the next row.
        const double bottom = box.roundBottom ? box.rect.bottom() - 4 : box.rect.bottom();
        if (!box.header.isEmpty()) {
            // Capped for a frame that consists of its header alone. With header and box both from
            // 0 to 56 and a rounded bottom, bottom is 52: the wide stripe runs from 4 to 52, and
            // the narrow one is skipped because it would start at 56.
            const double headerBottom = std::min(box.header.bottom(), bottom);
            const double top = box.header.top() + 4;
            if (headerBottom > top)
                painter.drawRoundedRect(QRectF(box.rect.left(), top, kFrameHeaderStripeWidth, headerBottom - top), 2, 2);
            y = box.header.bottom();
            if (box.divider) {
                painter.setBrush(ui::fadedColor(theme.colors.outlineVariant, 0.6));
                painter.drawRect(QRectF(box.rect.left() + 12, box.header.bottom(), box.rect.width() - 24, 1));
                // The divider changed the brush, and the narrow stripe below still needs the
                // stripe's colour.
                painter.setBrush(stripe);
            }
        }
        // Without a header y is still the top of the box, so the stripe covers the full height.
        // The ends are square unless the frame closes here, so that the pieces of neighbouring
        // rows join without a notch.
        if (bottom > y)
            painter.drawRoundedRect(QRectF(box.rect.left(), y, kFrameStripeWidth, bottom - y), box.roundBottom ? 2 : 0,
                                    box.roundBottom ? 2 : 0);
    }
    painter.restore();
}

// ---- the pinned header --------------------------------------------------------------------------------------------

PinnedGroupHeaderView::PinnedGroupHeaderView(ui::AnimationDriver& animations, QWidget* parent)
    : QWidget(parent)
    , m_animations(animations)
    , m_row(new GroupHeaderRow(true, this))
{
    setObjectName(QStringLiteral("pinnedGroupHeader"));
    m_row->setObjectName(QStringLiteral("pinnedGroupHeaderRow"));
    m_row->hide();
}

PinnedGroupHeaderView::~PinnedGroupHeaderView() = default;

// Rounded up so that a fractional height is not cut off; the width of 0 leaves the width to
// whoever places the view.
QSize PinnedGroupHeaderView::sizeHint() const { return {0, int(std::ceil(m_height))}; }

// The text scale is passed on even when the height is unchanged. The row's geometry is not touched
// here: it follows in resizeEvent or in the next snapshot.
void PinnedGroupHeaderView::setHeaderHeight(double height, double textScale)
{
    m_textScale = textScale;
    m_row->setTextScale(textScale);
    if (height == m_height)
        return;
    m_height = height;
    updateGeometry();
    update();
}

// Stays true while the last header fades out, when m_group is already empty.
bool PinnedGroupHeaderView::showsAnything() const { return m_group || isAnimating(); }

// The check of m_t matters in the last tick: m_t is already 1 when appearanceChanged is emitted
// there, so a listener asking now is told the fade is over even if the animation still counts as
// running.
bool PinnedGroupHeaderView::isAnimating() const { return m_animation && m_animation->isRunning() && m_t < 1; }

void PinnedGroupHeaderView::resizeEvent(QResizeEvent*) { m_row->setGeometry(QRectF(0, 0, width(), m_height).toAlignedRect()); }

// Takes a picture of the box with the header row on top, from the current m_progress and row
// content. The caller therefore has to take the outgoing picture before changing either of them.
QPixmap PinnedGroupHeaderView::snapshot()
{
    // Rendered with the live header row shown, whatever the view shows now.
    const bool rowShown = m_row->isVisible();
    m_row->setGeometry(QRectF(0, 0, width(), m_height).toAlignedRect());
    m_row->show();
    // The size is in device pixels, so the picture stays sharp on scaled screens: 300 x 48 at a
    // ratio of 2 gives 600 x 96. Setting the ratio lets the painting below use logical
    // coordinates.
    QPixmap picture(QSize(width(), int(std::ceil(m_height))) * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    {
        // The scope ends this painter before render() paints on the same pixmap, as a pixmap takes
        // only one painter at a time.
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBox(painter, m_progress);
    }
    // Only the children flag is given, so the row's window background is left out and the box
    // painted before stays visible behind the texts.
    m_row->render(&picture, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    m_row->setVisible(rowShown);
    return picture;
}

void PinnedGroupHeaderView::showGroup(const std::optional<PinnedGroup>& group, const std::optional<PinnedHeaderContent>& content,
                                 GroupHeaderHandlers handlers)
{
    const bool same = m_group && group && m_group->sameGroup(*group);
    const std::optional<PinnedGroup> previous = m_group;
    // The same group changes in place without a fade, and a fade already running goes on. Without
    // new content the old texts and progress stay.
    if (same) {
        m_group = group;
        if (content) {
            m_progress = content->progress;
            m_row->setContent(content->header, std::move(handlers));
        }
        update();
        return;
    }
    // The first header fades in too, while the view itself is still hidden.
    const bool animate = !ui::reduceMotionOf(this) && ui::AnimationDriver::animationsEnabled() && width() > 0;
    // Taken while the row and m_progress still describe the previous group. If a fade is still
    // running, the picture shows that group's header in full, not its half-faded state.
    QPixmap outgoing = animate && previous ? snapshot() : QPixmap();
    // A group without content counts as nothing pinned, which keeps headerRow() from handing out a
    // row with stale texts.
    m_group = content ? group : std::nullopt;
    m_progress = content ? content->progress : std::nullopt;
    if (content)
        m_row->setContent(content->header, std::move(handlers));
    m_animation.reset();
    if (!animate) {
        m_outgoing = {};
        m_incoming = {};
        m_t = 1;
        m_row->setVisible(bool(m_group));
        update();
        emit appearanceChanged();
        return;
    }
    m_outgoing = outgoing;
    m_incoming = m_group ? snapshot() : QPixmap();
    // The live row would otherwise cover the two pictures with a solid header during the fade. The
    // last tick shows it again, if a group is pinned by then.
    m_row->hide();
    m_t = 0;
    // The clock runs linearly because paintEvent applies a different curve to each of the two
    // pictures.
    m_animation = m_animations.animate(kPinnedChange, ui::Easing::linear, [this](double t) {
        m_t = t;
        if (t >= 1) {
            m_outgoing = {};
            m_incoming = {};
            m_row->setVisible(bool(m_group));
        }
        update();
        emit appearanceChanged();
    });
    emit appearanceChanged();
}

void PinnedGroupHeaderView::paintBox(QPainter& painter, const std::optional<double>& progress) const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    const QRectF box(0, 0, width(), m_height);
    // Only the bottom corners are rounded, since the box hangs from the list's top edge.
    const QPainterPath path = framePath(box, false, true, 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHigh));
    painter.drawPath(path);
    if (progress) {
        painter.save();
        painter.setClipPath(path);
        painter.fillRect(QRectF(0, 0, box.width() * std::clamp(*progress, 0.0, 1.0), m_height), ui::fadedColor(theme.colors.primary, 0.18));
        painter.restore();
    }
    painter.setBrush(ui::fadedColor(theme.colors.outline, 0.74));
    // The stripe keeps 4 px clear at both ends, 40 px long for a height of 48. Below a height of 8
    // its length is held at 0.
    painter.drawRoundedRect(QRectF(0, 4, 3, std::max(0.0, m_height - 8)), 1.5, 1.5);
}

void PinnedGroupHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool fading = m_t < 1 && (!m_outgoing.isNull() || !m_incoming.isNull());
    if (!fading) {
        if (m_group)
            paintBox(painter, m_progress);
        return;
    }
    // The old header fades and slides up (easing in); the new one fades in sliding down into place
    // (easing out).
    const double out = m_t * m_t * m_t;
    const double in = 1 - std::pow(1 - m_t, 3);
    const double travel = 0.35 * m_height;
    if (!m_outgoing.isNull()) {
        painter.setOpacity(1 - out);
        painter.drawPixmap(QPointF(0, -travel * out), m_outgoing);
    }
    if (!m_incoming.isNull()) {
        painter.setOpacity(in);
        painter.drawPixmap(QPointF(0, -travel * (1 - in)), m_incoming);
    }
}

// ---- the shadow ------------------------------------------------------------------------------------------------------

PinnedGroupShadow::PinnedGroupShadow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pinnedGroupShadow"));
    // The shadow lies over the list's rows, so mouse events have to pass through to them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void PinnedGroupShadow::setBox(const QRectF& box)
{
    if (box == m_box)
        return;
    m_box = box;
    setVisible(!box.isEmpty());
    // The widget reaches 16 px below the box, the blur plus the drop: a box of 300 x 48 gives 300
    // x 64. Moving the box without resizing it reuses the blurred image.
    if (!box.isEmpty())
        setGeometry(QRectF(box.left(), box.top(), box.width(), box.height() + kBlur + kDrop).toAlignedRect());
    update();
}

void PinnedGroupShadow::paintEvent(QPaintEvent*)
{
    if (m_box.isEmpty())
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    const QSize size(int(std::ceil(m_box.width())), int(std::ceil(m_box.height())));
    // Size and shadow colour are all the image depends on, so a new theme with another shadow
    // colour rebuilds it too.
    if (m_image.isNull() || m_imageFor != size || m_imageColor != theme.colors.shadow) {
        // The box's shape, blurred once for this size and kept.
        QImage image(size + QSize(2 * kBlur, 2 * kBlur), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawPath(framePath(QRectF(kBlur, kBlur, size.width(), size.height()), false, true, 8));
        }
        // Three passes of a third of the radius spread about as far as the radius.
        ui::boxBlurAlpha(image, std::max(1, kBlur / 3));
        // Tint: the shadow colour at 0.3 of the blurred coverage.
        QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter painter(&tinted);
            painter.drawImage(0, 0, image);
            // SourceIn keeps the blurred alpha and replaces the colour, so the black used for the
            // shape does not show in the result.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(tinted.rect(), ui::fadedColor(theme.colors.shadow, 0.3));
        }
        m_image = tinted;
        m_imageFor = size;
        m_imageColor = theme.colors.shadow;
    }
    QPainter painter(this);
    // Only what falls below the box shows (the box covers the rest).
    painter.setClipRect(QRectF(0, m_box.height(), width(), height() - m_box.height()));
    // The offset undoes the image's margin and adds the drop: drawn at (-12, -8), the shape inside
    // it lands at (0, 4).
    painter.drawImage(QPointF(-kBlur, kDrop - kBlur), m_image);
}

} // namespace fc::screens
