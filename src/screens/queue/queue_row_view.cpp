#include "screens/queue/queue_row_view.h"

#include "screens/queue/queue_row_rules.h"

#include "screens/queue/group_frame_view.h"

#include "l10n/app_localizations.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "util/queue_durations.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;
using protocol::QueueItemKind;

namespace {

constexpr char16_t kGlyphPlayNext = 0xE066;  // queue play next
constexpr char16_t kGlyphShuffle = 0xE043;   // shuffle
constexpr char16_t kGlyphTune = 0xE429;      // tune
constexpr char16_t kGlyphClose = 0xE5CD;     // close
constexpr char16_t kGlyphDrag = 0xE945;      // drag indicator
constexpr double kButtonSize = 36;
constexpr double kHandleWidth = 40;

QString titleOf(const QueueItem& item)
{
    return item.kind() == QueueItemKind::spacer ? AppLocalizations::queueBreak() : songRowTitle(item);
}

} // namespace

GroupHeaderHandlers groupHeaderHandlers(const QueueRowInput& input, std::size_t frame)
{
    GroupHeaderHandlers handlers;
    if (frame >= input.plan.frames.size())
        return handlers;
    const GroupKind kind = input.plan.frames[frame].kind;
    const std::string id = input.plan.frames[frame].id;
    if (auto toggle = input.actions.onToggleGroup)
        handlers.onToggle = [toggle, kind, id] { toggle(kind, id); };
    if (auto action = input.actions.onGroupAction)
        handlers.onAction = [action, kind, id](GroupHeaderActionKind which) { action(kind, id, which); };
    return handlers;
}

// A round glyph button; its accessible name is its label.
class PlainQueueRow::IconButton final : public QWidget {
public:
    IconButton(char16_t glyph, const QString& label, const double& opacity, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_opacity(opacity)
    {
        setAccessibleName(label);
        setToolTip(label);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onPress;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_opacity);
        const ui::AppTheme& theme = ui::themeOf(this);
        if (hasFocus()) {
            painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        }
        ui::paintIcon(painter, rect(), m_glyph, 20, theme.colors.onSurfaceVariant);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()) && onPress)
            onPress();
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onPress) {
            onPress();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    char16_t m_glyph;
    const double& m_opacity;
};

namespace {

// The handle: it takes no press itself, so the press reaches the list, which starts the drag.
class DragHandle final : public QWidget {
public:
    DragHandle(const double& opacity, QWidget* parent)
        : QWidget(parent)
        , m_opacity(opacity)
    {
        setAccessibleName(AppLocalizations::queueDragToReorder());
        setToolTip(AppLocalizations::queueDragToReorder());
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        ui::paintIcon(painter, rect(), kGlyphDrag, 20, ui::themeOf(this).colors.onSurfaceVariant);
    }
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }

private:
    const double& m_opacity;
};

} // namespace

PlainQueueRow::PlainQueueRow(QWidget* parent)
    : QueueRowView(parent)
    , m_playNext(new IconButton(kGlyphPlayNext, AppLocalizations::queuePlayNext(), m_opacityValue, this))
    , m_reroll(new IconButton(kGlyphShuffle, AppLocalizations::queueSwapSong(), m_opacityValue, this))
    , m_settings(new IconButton(kGlyphTune, AppLocalizations::queueSongSettings(), m_opacityValue, this))
    , m_remove(new IconButton(kGlyphClose, AppLocalizations::queueRemoveFromQueue(), m_opacityValue, this))
    , m_handle(new DragHandle(m_opacityValue, this))
{
    m_frames = std::make_unique<GroupFrameDecor>(this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    m_playNext->onPress = [this] { if (m_in.actions.onPlayNext) m_in.actions.onPlayNext(); };
    m_reroll->onPress = [this] { if (m_in.actions.onReroll) m_in.actions.onReroll(); };
    m_settings->onPress = [this] { if (m_in.actions.onEditSettings) m_in.actions.onEditSettings(); };
    m_remove->onPress = [this] { if (m_in.actions.onRemove) m_in.actions.onRemove(); };
}

PlainQueueRow::~PlainQueueRow() = default;

namespace {
double plainContentHeight(const QueueRowPlan& plan, const QueueItem& item)
{
    if (!plan.showsRow)
        return 0;
    return item.kind() == QueueItemKind::track ? kPlainSongRowHeight : kPlainBreakRowHeight;
}
} // namespace

double PlainQueueRow::naturalHeight(const QueueRowPlan& plan, const QueueItem& item)
{
    if (plan.hidden)
        return 0;
    return rowFrameLayout(plan, 0, plainContentHeight(plan, item)).height;
}

QRectF PlainQueueRow::bodyRect() const
{
    if (!m_in.item)
        return {};
    const RowFrameLayout layout = rowFrameLayout(m_in.plan, width(), plainContentHeight(m_in.plan, *m_in.item));
    return layout.content.adjusted(0, 2, 0, -2);
}

QRectF PlainQueueRow::dragHandleRect() const { return m_handle->isVisible() ? QRectF(m_handle->geometry()) : QRectF(); }

void PlainQueueRow::setRow(const QueueRowInput& input)
{
    // A new room brings new records of unchanged entries: such a row keeps what it shows.
    const bool same = m_hasInput && input.plan == m_in.plan && input.layout == m_in.layout
                      && bool(input.actions.onEditSettings) == bool(m_in.actions.onEditSettings)
                      && sameShownEntry(*input.item, *m_in.item);
    m_in = input;
    m_hasInput = true;
    // Dimming and the enter/exit fade are drawn by the row and its parts themselves: an opacity
    // effect would render every such row through an extra picture on each paint.
    const double opacity = m_in.transition * (m_in.plan.dimmed ? kDimmedOpacity : 1.0);
    const bool faded = opacity != m_opacityValue;
    m_opacityValue = opacity;
    if (!same)
        rebuild();
    else if (faded)
        applyColors();
    if (!same || faded)
        update();
}

void PlainQueueRow::rebuild()
{
    const QueueItem& item = *m_in.item;
    const bool song = item.kind() == QueueItemKind::track;
    m_title = titleOf(item);
    QStringList sub;
    if (song && item.track() && item.track()->artist())
        sub << QString::fromStdString(*item.track()->artist());
    sub << m_in.plan.adderName;
    m_subtitle = song ? sub.join(QStringLiteral(" \u00b7 ")) : QString();
    m_length = formatDuration(queueItemTimelineMs(item));
    setAccessibleName(m_in.plan.active ? AppLocalizations::queueRowNowPlaying(m_title) : AppLocalizations::queueRowStartHere(m_title));
    setAccessibleDescription(m_subtitle);

    m_frames->setPlan(m_in.plan, [this](std::size_t frame) { return groupHeaderHandlers(m_in, frame); });
    m_frames->setOpacity(m_opacityValue);

    const bool showsRow = m_in.plan.showsRow;
    for (QWidget* w : std::initializer_list<QWidget*>{m_remove, m_handle})
        w->setVisible(showsRow);
    m_settings->setVisible(showsRow && song && m_in.actions.onEditSettings);
    m_playNext->setVisible(showsRow && bool(m_in.actions.onPlayNext));
    m_reroll->setVisible(showsRow && bool(m_in.actions.onReroll));
    place();
}

void PlainQueueRow::applyColors()
{
    m_frames->setOpacity(m_opacityValue);
    for (QWidget* part : std::initializer_list<QWidget*>{m_playNext, m_reroll, m_settings, m_remove, m_handle})
        part->update();
}

void PlainQueueRow::place()
{
    if (!m_hasInput)
        return;
    m_frames->place(rowFrameLayout(m_in.plan, width(), plainContentHeight(m_in.plan, *m_in.item)));
    const QRectF body = bodyRect();
    double right = body.right() - 4;
    m_handle->setGeometry(QRectF(right - kHandleWidth, body.top(), kHandleWidth, body.height()).toAlignedRect());
    right -= kHandleWidth;
    for (QWidget* button : std::initializer_list<QWidget*>{m_remove, m_settings, m_reroll, m_playNext}) {
        if (button->isHidden())
            continue;
        button->setGeometry(QRectF(right - kButtonSize, body.center().y() - kButtonSize / 2, kButtonSize, kButtonSize).toAlignedRect());
        right -= kButtonSize;
    }
    const double lengthWidth = 48;
    m_lengthRect = QRectF(right - lengthWidth - 4, body.top(), lengthWidth, body.height());
    right -= lengthWidth + 12;
    const double left = body.left() + 14;
    const double textWidth = std::max(0.0, right - left);
    if (!m_subtitle.isEmpty()) {
        m_titleRect = QRectF(left, body.top() + 8, textWidth, 22);
        m_subtitleRect = QRectF(left, body.top() + 30, textWidth, 18);
    } else {
        m_titleRect = QRectF(left, body.top(), textWidth, body.height());
        m_subtitleRect = QRectF();
    }
}

void PlainQueueRow::resizeEvent(QResizeEvent*) { place(); }

void PlainQueueRow::paintEvent(QPaintEvent*)
{
    if (!m_hasInput)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacityValue);
    const ui::AppTheme& theme = ui::themeOf(this);
    m_frames->paint(painter, theme, rowFrameLayout(m_in.plan, width(), plainContentHeight(m_in.plan, *m_in.item)));
    if (!m_in.plan.showsRow)
        return;
    const QRectF body = bodyRect();
    const quint32 fill = m_in.plan.active ? theme.colors.primaryContainer
                         : m_hovered      ? theme.colors.surfaceContainerHigh
                                          : theme.colors.surfaceContainer;
    painter.setPen(hasFocus() ? QPen(QColor::fromRgba(theme.colors.primary), 1.6) : Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    painter.drawRoundedRect(body, 8, 8);

    const quint32 strong = m_in.plan.active ? theme.colors.onPrimaryContainer : theme.colors.onSurface;
    const quint32 soft = m_in.plan.active ? theme.colors.onPrimaryContainer : theme.colors.onSurfaceVariant;
    painter.setFont(theme.text.titleSmall.font());
    painter.setPen(QColor::fromRgba(strong));
    painter.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     ui::elidedLine(painter.fontMetrics(), m_title, int(m_titleRect.width())));
    if (!m_subtitle.isEmpty()) {
        painter.setFont(theme.text.bodySmall.font());
        painter.setPen(QColor::fromRgba(soft));
        painter.drawText(m_subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                         ui::elidedLine(painter.fontMetrics(), m_subtitle, int(m_subtitleRect.width())));
    }
    ui::TextStyle mono = theme.text.bodySmall;
    mono.family = ui::kMonoFamily;
    mono.tabularFigures = true;
    painter.setFont(mono.font());
    painter.setPen(QColor::fromRgba(strong));
    painter.drawText(m_lengthRect, Qt::AlignRight | Qt::AlignVCenter, m_length);
}

void PlainQueueRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && bodyRect().contains(event->position()) && !dragHandleRect().contains(event->position())) {
        m_pressed = true;
        event->accept();
        return;
    }
    event->ignore(); // the handle and the gaps belong to the list
}

void PlainQueueRow::mouseReleaseEvent(QMouseEvent* event)
{
    const bool tap = m_pressed && bodyRect().contains(event->position());
    m_pressed = false;
    if (tap && !m_in.plan.active && m_in.actions.onStartHere)
        m_in.actions.onStartHere();
    event->accept();
}

void PlainQueueRow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !m_in.plan.active && m_in.actions.onStartHere) {
        m_in.actions.onStartHere();
        return;
    }
    if (key == Qt::Key_Delete && m_in.actions.onRemove) {
        m_in.actions.onRemove();
        return;
    }
    QueueRowView::keyPressEvent(event);
}

void PlainQueueRow::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void PlainQueueRow::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

QueueRowFactory plainQueueRowFactory()
{
    return {.extent = [](const QueueRowPlan& plan, const QueueItem& item, const ui::QueueRowLayout&) {
                return PlainQueueRow::naturalHeight(plan, item);
            },
            .make = [](QWidget* parent) -> QueueRowView* { return new PlainQueueRow(parent); }};
}

} // namespace fc::screens
