/*
 * Builds and paints the two pieces around the queue timeline, a summary bar and a side panel, and
 * attaches them to a queue panel. Both watch the room holder, and the side panel also watches the
 * playing position; a change leads to a refresh that reduces the queue to plain comparable values,
 * stops if they equal the last ones, and otherwise deletes and remakes the pills or rows. The row
 * widgets copy their texts when made and don't follow the queue, so new content means new widgets.
 * The holders are kept by reference and must outlive the bar and the panel. installQueueWorkspace
 * ties it together, giving the widgets the panel's room, position and actions.
 */
#include "screens/queue/queue_workspace.h"

#include "l10n/app_localizations.h"
#include "screens/queue/queue_drop.h"
#include "screens/queue/queue_follow.h"
#include "screens/queue/queue_header.h"
#include "screens/queue/queue_panel.h"
#include "ui/components/app_pill.h"
#include "ui/components/component_rules.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/components/wrap_row_layout.h"
#include "ui/dragdrop/os_drop_widgets.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::QueueItem;

namespace workspace_view {

// Also the title's minimum height, and what a pill line must add up to: 24 px pills with 6 px
// margins above and below make 36.
constexpr int kTileSize = 36;
constexpr double kTileRadius = 10;
constexpr int kMetricIcon = 14;
constexpr int kPanelIcon = 17;
constexpr double kBoxRadius = 8;
// A fixed width, so that the titles of the now and next rows start at the same x; a wider label is
// cut with an ellipsis.
constexpr int kLabelColumn = 46;
constexpr int kRowPadH = 10;
constexpr int kRowPadV = 8;
constexpr int kPanelPad = 12;
constexpr double kTintOpacity = 0.10;
constexpr double kActiveBorderOpacity = 0.55;

// The style is a copy, so changes here don't reach the theme. A weight of zero or less keeps the
// style's own weight, and `tabular` can only switch tabular figures on, never off.
QFont fontOf(ui::TextStyle style, int weight = -1, bool tabular = false)
{
    if (weight > 0)
        style.weight = weight;
    if (tabular)
        style.tabularFigures = true;
    return style.font();
}

// Rounded up, so a font 16.3 px high gets 17 px. The size hints and the paint code both measure
// with this, which keeps the space asked for equal to the space drawn into.
double lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// One line of text cut with an ellipsis to `rect`'s width.
void drawLine(QPainter& painter, const QRectF& rect, const QFont& font, quint32 argb, const QString& text)
{
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(argb));
    // drawText doesn't shorten text by itself, so the cut is made first, with the metrics of the
    // same font that draws it.
    const QString shown = ui::elidedLine(QFontMetricsF(font), text, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The rounded box of a now/next row or a structure line: a light primary tint and a primary border
// when highlighted, else a neutral surface and border.
void paintRowBox(QPainter& painter, const QRectF& box, const ui::AppTheme& theme, bool active)
{
    const ui::ColorScheme& c = theme.colors;
    const quint32 fill = active ? ui::withOpacity(c.primary, kTintOpacity) : c.surfaceContainer;
    const quint32 border = active ? ui::withOpacity(c.primary, kActiveBorderOpacity) : c.outlineVariant;
    // The half-pixel inset puts a one-pixel border on whole pixels inside the box: a box from 0 to
    // 100 is framed from 0.5 to 99.5, so the stroke covers 0 to 1 and 99 to 100 and isn't clipped
    // or blurred.
    ui::fillRoundedFrame(painter, box.adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius, QColor::fromRgba(fill), QColor::fromRgba(border));
}

// Plain text format matters here: QLabel's default guesses the format, and text that looks like
// markup would be rendered instead of shown as written.
QLabel* plainLabel(const QString& text, const QFont& font, quint32 argb, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(argb));
    label->setPalette(palette);
    return label;
}

// The tile at the bar's start: a rounded square with the table-rows icon.
class SummaryTile final : public QWidget {
public:
    explicit SummaryTile(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(kTileSize, kTileSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read on each paint rather than stored, so a repaint uses the theme that applies then.
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ui::fillRoundedFrame(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius,
                             QColor::fromRgba(ui::withOpacity(theme.colors.primary, 0.16)),
                             QColor::fromRgba(ui::withOpacity(theme.colors.primary, 0.32)));
        ui::paintIcon(painter, QRectF(rect()), ui::icons::kTableRows, 20, theme.accent.accentText);
    }
};

} // namespace workspace_view

namespace wv = workspace_view;

// ---- summary bar ---------------------------------------------------------------------------------

QueueWorkspaceMetric::QueueWorkspaceMetric(char16_t icon, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
{
    setObjectName(QStringLiteral("queueWorkspaceMetric"));
    setAccessibleName(label);
    // Fixed both ways, so the metric keeps its hinted size instead of being stretched by the
    // layout it sits in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    ui::AppPillLook look;
    look.label = label;
    look.icon = icon;
    look.iconSize = wv::kMetricIcon;
    look.dense = true;
    m_pill = new ui::AppPillFrame(std::move(look), this);
    // The colours are worked out from the theme passed in, not captured once, so the resolver
    // holds no state of its own.
    m_pill->setColorResolver([](const ui::AppTheme& theme) {
        return ui::AppPillColors{theme.colors.surfaceContainerHigh, theme.colors.outlineVariant, theme.colors.onSurfaceVariant};
    });
    // Without margins the metric's size hint is the pill's.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pill);
}

// Tile, title, pill box and close button are made once; only the pills are replaced later. The
// closing refresh call makes the first pills, so m_metricBox and m_metricRow must exist before it.
QueueWorkspaceSummaryBar::QueueWorkspaceSummaryBar(const RoomValue& room, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_room(room)
    , m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("queueWorkspaceSummaryBar"));
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new wv::SummaryTile(this), 0, Qt::AlignTop);
    auto* title = wv::plainLabel(AppLocalizations::queueWorkspaceTitle(), wv::fontOf(theme.text.titleMedium, 700), theme.colors.onSurface, this);
    title->setObjectName(QStringLiteral("queueWorkspaceTitle"));
    // QLabel centres its text vertically, so at the tile's height the title lines up with the
    // tile's middle. Both are aligned to the top, which keeps them beside the first line of pills
    // when there are several.
    title->setMinimumHeight(wv::kTileSize);
    row->addWidget(title, 0, Qt::AlignTop);
    row->addSpacing(6);
    // The pills wrap inside the room the title and the close button leave them.
    m_metricBox = new QWidget(this);
    m_metricBox->setObjectName(QStringLiteral("queueWorkspaceMetrics"));
    m_metricRow = new ui::WrapRowLayout(6, m_metricBox);
    m_metricRow->setLineAlignment(Qt::AlignLeading);
    m_metricBox->setContentsMargins(0, 6, 0, 6); // a line of 24 px pills centred on the 36 px tile
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The box's height depends on how many lines the pills take at a given width. The flag makes
    // the outer layout ask for that, and it must be set before the policy is copied into the
    // widget.
    policy.setHeightForWidth(true);
    m_metricBox->setSizePolicy(policy);
    row->addWidget(m_metricBox, 1);
    // Without an action no button is made and m_close stays null, which closeButton passes on to
    // its callers.
    if (m_onClose) {
        m_close = new ui::GlyphButton(ui::icons::kFullscreenExit, AppLocalizations::queueWorkspaceClose(), 20, this);
        m_close->setObjectName(QStringLiteral("queueWorkspaceCloseButton"));
        connect(m_close, &QAbstractButton::clicked, this, [this] {
            if (m_onClose)
                m_onClose();
        });
        row->addWidget(m_close, 0, Qt::AlignTop);
    }
    connect(&m_room, &StateHolder::changed, this, &QueueWorkspaceSummaryBar::refresh);
    refresh();
}

// Sums up the queue and remakes the pills only when a figure differs from the last summary.
// Without a room a default summary is used, so the bar still shows its two fixed pills.
void QueueWorkspaceSummaryBar::refresh()
{
    const protocol::Ptr<protocol::Room> room = m_room.value();
    const QueueWorkspaceSummary summary = room ? summarizeQueueWorkspace(room->queue()) : QueueWorkspaceSummary{};
    // m_built lets the first call through. With no room the first summary is a default one, equal
    // to the initial m_summary, and the comparison alone would return before any pill was made.
    if (m_built && summary == m_summary)
        return;
    m_built = true;
    m_summary = summary;
    // takeAt gives up the layout item but doesn't delete the widget in it, so both are deleted.
    // Pointers obtained earlier from metrics() are invalid after this.
    while (QLayoutItem* item = m_metricRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto add = [this](char16_t icon, const QString& label) { m_metricRow->addWidget(new QueueWorkspaceMetric(icon, label, m_metricBox)); };
    // Songs and breaks are shown even at zero; rounds, heats and total time appear only above
    // zero. For example, 12 songs, no breaks, 3 rounds, no heats and some total time give four
    // pills in this order.
    add(ui::icons::kMusicNote, AppLocalizations::queueCountSongs(summary.songs));
    add(ui::icons::kTimer, AppLocalizations::queueCountBreaks(summary.breaks));
    if (summary.rounds > 0)
        add(ui::icons::kFormatListNumbered, AppLocalizations::queueCountRounds(summary.rounds));
    if (summary.heats > 0)
        add(ui::icons::kLayers, AppLocalizations::queueCountHeats(summary.heats));
    if (summary.total > 0)
        add(ui::icons::kAvTimer, formatDuration(summary.total));
    // Other pills may need another number of lines, so the outer layout is told to ask for the
    // box's size again.
    m_metricBox->updateGeometry();
}

// Reads the pills back from the layout, so their order is the order in which refresh added them.
// The pointers hold only until refresh next replaces the pills.
std::vector<QueueWorkspaceMetric*> QueueWorkspaceSummaryBar::metrics() const
{
    std::vector<QueueWorkspaceMetric*> out;
    for (int i = 0; i < m_metricRow->count(); ++i)
        if (auto* metric = qobject_cast<QueueWorkspaceMetric*>(m_metricRow->itemAt(i)->widget()))
            out.push_back(metric);
    return out;
}

QAbstractButton* QueueWorkspaceSummaryBar::closeButton() const { return m_close; }

// ---- side panel pieces ---------------------------------------------------------------------------

WorkspacePanelHeader::WorkspacePanelHeader(char16_t icon, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_label(label)
{
    // The label is painted, not held by a child label, so assistive tools would find no text
    // without this name.
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Icon, an 8 px gap and the text, rounded up: text 60.2 px wide gives 17 + 8 + 60.2 = 85.2, so 86.
// The height is at least 21 px even with a small font. The font must match the one in paintEvent,
// or the label would be cut at its hinted width.
QSize WorkspacePanelHeader::sizeHint() const
{
    const QFont font = wv::fontOf(ui::themeOf(this).text.titleSmall, 700);
    const double text = QFontMetricsF(font).horizontalAdvance(m_label);
    return {int(std::ceil(wv::kPanelIcon + 8 + text)), int(std::max<double>(wv::kPanelIcon + 4, wv::lineHeight(font)))};
}

void WorkspacePanelHeader::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the icon on the height: at 21 px the middle is 10.5, and the 17 px icon starts at
    // 10.5 - 8.5 = 2.
    const double cy = height() / 2.0;
    ui::paintIcon(painter, QRectF(0, cy - wv::kPanelIcon / 2.0, wv::kPanelIcon, wv::kPanelIcon), m_icon, wv::kPanelIcon, theme.colors.onSurfaceVariant);
    wv::drawLine(painter, QRectF(wv::kPanelIcon + 8, 0, width() - wv::kPanelIcon - 8, height()), wv::fontOf(theme.text.titleSmall, 700),
             theme.colors.onSurface, m_label);
}

// Takes the title and second line from the entry here and doesn't keep the entry, so a later
// change to it needs a new row. The entry may be null, as it is for the now row of an empty queue;
// the two text functions then get null.
WorkspaceNowNextRow::WorkspaceNowNextRow(const QString& label, protocol::Ptr<QueueItem> item, bool active, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_title(queueWorkspaceItemTitle(item.get()))
    , m_subtitle(queueWorkspaceItemSubtitle(item.get()))
    , m_active(active)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read as one line: "Now, <title>, <second line>".
    setAccessibleName(label + QStringLiteral(": ") + m_title);
    setAccessibleDescription(m_subtitle.value_or(QString()));
}

QSize WorkspaceNowNextRow::sizeHint() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    double height = wv::lineHeight(wv::fontOf(theme.text.bodyMedium, 600));
    if (m_subtitle)
        height += 2 + wv::lineHeight(wv::fontOf(theme.text.bodySmall, -1, true));
    return {wv::kLabelColumn + 2 * wv::kRowPadH + 120, int(std::ceil(height + 2 * wv::kRowPadV))};
}

void WorkspaceNowNextRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    wv::paintRowBox(painter, QRectF(rect()), theme, m_active);
    const QFont labelFont = wv::fontOf(theme.text.labelMedium, 700);
    const QRectF inner = QRectF(rect()).adjusted(wv::kRowPadH, wv::kRowPadV, -wv::kRowPadH, -wv::kRowPadV);
    // The label gets the full inner height, so it is centred against both text lines rather than
    // level with the title.
    wv::drawLine(painter, QRectF(inner.left(), inner.top(), wv::kLabelColumn, inner.height()), labelFont,
             m_active ? theme.accent.accentText : theme.colors.onSurfaceVariant, m_label);
    const QFont titleFont = wv::fontOf(theme.text.bodyMedium, 600);
    const QFont subtitleFont = wv::fontOf(theme.text.bodySmall, -1, true);
    const double x = inner.left() + wv::kLabelColumn;
    // The minimum width is 0, so the row can be narrower than its fixed parts. At 60 px the inner
    // right edge is 50 and x is 56, which would give -6; the clamp makes it 0.
    const double width = std::max(0.0, inner.right() - x);
    const double titleHeight = wv::lineHeight(titleFont);
    wv::drawLine(painter, QRectF(x, inner.top(), width, titleHeight), titleFont, theme.colors.onSurface, m_title);
    if (m_subtitle)
        wv::drawLine(painter, QRectF(x, inner.top() + titleHeight + 2, width, wv::lineHeight(subtitleFont)), subtitleFont,
                 theme.colors.onSurfaceVariant, *m_subtitle);
}

WorkspaceActionButton::WorkspaceActionButton(char16_t icon, const QString& label, std::function<void()> action, QWidget* parent)
    : QPushButton(label, parent)
{
    setProperty("variant", QStringLiteral("outlined"));
    setAccessibleName(label);
    // The icon is a picture in one fixed colour, so it is made inside the theme callback instead
    // of once in the constructor.
    ui::followTheme(this, [this, icon] { setIcon(ui::glyphIcon(icon, wv::kPanelIcon, ui::themeOf(this).colors.onSurface)); });
    setIconSize(QSize(wv::kPanelIcon, wv::kPanelIcon));
    setCursor(Qt::PointingHandCursor);
    // Compact: less padding than the standard outlined button.
    setStyleSheet(QStringLiteral("QPushButton { padding: 5px 12px; }"));
    // The connection owns the action, so it lives as long as the button. Calling an empty
    // std::function throws, hence the check; such a button does nothing when clicked.
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

WorkspaceGroupRow::WorkspaceGroupRow(QueueWorkspaceGroup group, QWidget* parent)
    : QWidget(parent)
    , m_group(std::move(group))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Read from m_group, because the parameter has already been moved from.
    setAccessibleName(m_group.title);
    setAccessibleDescription(m_group.detail);
}

QSize WorkspaceGroupRow::sizeHint() const
{
    const ui::AppTheme& theme = ui::themeOf(this);
    // Measured with the bold weight although paintEvent draws inactive titles at 500, so the
    // hinted height doesn't change with the highlight.
    const double height = wv::lineHeight(wv::fontOf(theme.text.bodyMedium, 700)) + 2 + wv::lineHeight(wv::fontOf(theme.text.bodySmall, -1, true));
    return {wv::kPanelIcon + 10 + 2 * wv::kRowPadH + 120, int(std::ceil(height + 2 * wv::kRowPadV))};
}

void WorkspaceGroupRow::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    wv::paintRowBox(painter, QRectF(rect()), theme, m_group.active);
    const QRectF inner = QRectF(rect()).adjusted(wv::kRowPadH, wv::kRowPadV, -wv::kRowPadH, -wv::kRowPadV);
    // Heats get the layers icon; any other kind falls to the numbered list.
    const char16_t glyph = m_group.icon == QueueWorkspaceGroup::Icon::heat ? ui::icons::kLayers : ui::icons::kFormatListNumbered;
    ui::paintIcon(painter, QRectF(inner.left(), inner.center().y() - wv::kPanelIcon / 2.0, wv::kPanelIcon, wv::kPanelIcon), glyph, wv::kPanelIcon,
                  m_group.active ? theme.accent.accentText : theme.colors.onSurfaceVariant);
    const QFont titleFont = wv::fontOf(theme.text.bodyMedium, m_group.active ? 700 : 500);
    const QFont detailFont = wv::fontOf(theme.text.bodySmall, -1, true);
    const double x = inner.left() + wv::kPanelIcon + 10;
    // Clamped as in the now and next rows, because this row's minimum width is 0 too.
    const double width = std::max(0.0, inner.right() - x);
    const double titleHeight = wv::lineHeight(titleFont);
    wv::drawLine(painter, QRectF(x, inner.top(), width, titleHeight), titleFont, theme.colors.onSurface, m_group.title);
    wv::drawLine(painter, QRectF(x, inner.top() + titleHeight + 2, width, wv::lineHeight(detailFont)), detailFont,
             theme.colors.onSurfaceVariant, m_group.detail);
}

// ---- side panel ----------------------------------------------------------------------------------

// What the rows show; they are made again only when it changes.
struct QueueWorkspaceSidePanel::Shown {
    // True only when the room's active id was found in the queue. It chooses the first row's label
    // and highlight and whether the now-playing button can show.
    bool hasActive = false;
    QString nowTitle;
    // No value means a row of one line, which also makes it shorter, so gaining or losing the
    // second line counts as a change.
    std::optional<QString> nowSubtitle;
    QString nextTitle;
    std::optional<QString> nextSubtitle;
    std::vector<QueueWorkspaceGroup> groups; // at most the limit
    // The groups cut off by the limit: 15 groups with a limit of 12 leave 3 here.
    int moreGroups = 0;
    // Compares each member, so anything the rows come to show must be stored in this struct;
    // otherwise refresh would see no change and keep the old rows.
    bool operator==(const Shown&) const = default;
};

// Builds the headers, buttons, note and two empty layouts once. Later refreshes fill only m_rows
// and m_groupList and adjust the note and the now-playing button, so all of these must exist
// before the refresh call at the end.
QueueWorkspaceSidePanel::QueueWorkspaceSidePanel(const RoomValue& room, const ValueHolder<std::int64_t>& positionMs,
                                                 QueueWorkspaceSidePanelActions actions, QWidget* parent)
    : QWidget(parent)
    , m_room(room)
    , m_position(positionMs)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("queueWorkspaceSidePanel"));
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1); // inside the border
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("queueWorkspaceSideScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so with the horizontal bar off the rows shorten
    // their texts and the buttons wrap instead of scrolling sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    // Made without a parent; the scroll area takes ownership in setWidget below.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("queueWorkspaceSideContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(wv::kPanelPad, wv::kPanelPad, wv::kPanelPad, wv::kPanelPad);
    column->setSpacing(8);

    column->addWidget(new WorkspacePanelHeader(ui::icons::kEqualizer, AppLocalizations::queueWorkspaceLiveQueue(), content));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    // The button gets its own copy of the action; the one left in m_actions is what refresh tests
    // to decide whether the button shows.
    m_nowPlaying = new WorkspaceActionButton(ui::icons::kVerticalAlignCenter, AppLocalizations::queueNowPlaying(), m_actions.nowPlaying, content);
    m_nowPlaying->setObjectName(QStringLiteral("queueWorkspaceNowPlaying"));
    column->addWidget(m_nowPlaying);

    column->addSpacing(8);
    column->addWidget(new WorkspacePanelHeader(ui::icons::kAddCircle, AppLocalizations::queueWorkspaceAdd(), content));
    auto* buttons = new QWidget(content);
    auto* wrap = new ui::WrapRowLayout(8, buttons);
    wrap->setLineAlignment(Qt::AlignLeading);
    const auto add = [&](char16_t icon, const QString& label, const std::function<void()>& action, const char* name) {
        auto* button = new WorkspaceActionButton(icon, label, action, buttons);
        button->setObjectName(QString::fromLatin1(name));
        wrap->addWidget(button);
    };
    add(ui::icons::kLibraryAdd, AppLocalizations::queueWorkspaceAddSong(), m_actions.addSong, "queueWorkspaceAddSong");
    add(ui::icons::kAudioFile, AppLocalizations::queuePlayFilesWithoutSaving(), m_actions.playFiles, "queueWorkspacePlayFiles");
    add(ui::icons::kTimer, AppLocalizations::queueBreak(), m_actions.addBreak, "queueWorkspaceAddBreak");
    QSizePolicy wrapPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The buttons may wrap onto more lines, so their height has to be asked for at the given
    // width.
    wrapPolicy.setHeightForWidth(true);
    buttons->setSizePolicy(wrapPolicy);
    column->addWidget(buttons);

    column->addSpacing(8);
    column->addWidget(new WorkspacePanelHeader(ui::icons::kAccountTree, AppLocalizations::queueWorkspaceStructure(), content));
    m_groupList = new QVBoxLayout;
    m_groupList->setSpacing(6);
    column->addLayout(m_groupList);
    m_note = wv::plainLabel(QString(), wv::fontOf(theme.text.bodySmall), theme.colors.onSurfaceVariant, content);
    m_note->setObjectName(QStringLiteral("queueWorkspaceStructureNote"));
    m_note->setWordWrap(true);
    column->addWidget(m_note);
    // Takes up spare height, which keeps the sections together at the top.
    column->addStretch(1);
    m_scroll->setWidget(content);
    // The panel's own ground shows through: setWidget turns the content's fill on. A translucent
    // content would instead be cleared to nothing before it paints, wiping the panel's ground and
    // leaving whatever the window held there before (slices of rows after a resize).
    content->setAutoFillBackground(false);

    connect(&m_room, &StateHolder::changed, this, &QueueWorkspaceSidePanel::refresh);
    // The position is followed too because the groups are worked out from it.
    connect(&m_position, &StateHolder::changed, this, &QueueWorkspaceSidePanel::refresh);
    refresh();
}

// Defined here, where Shown is complete: the header only declares it, and unique_ptr needs the
// full type to delete it.
QueueWorkspaceSidePanel::~QueueWorkspaceSidePanel() = default;

void QueueWorkspaceSidePanel::showEvent(QShowEvent* event)
{
    // Changes that came while hidden only set the flag. Qt marks a widget visible before sending
    // this event, so refresh gets past its own hidden check.
    if (m_stale)
        refresh();
    QWidget::showEvent(event);
}

// Works in two stages: it gathers what the rows should show into a new Shown, then rebuilds them
// only if that differs from the last one. Buttons and headers aren't touched by the rebuild, so
// they keep focus.
void QueueWorkspaceSidePanel::refresh()
{
    // The position changes every second; hidden, nobody reads the rows until they show again.
    if (m_shown && !isVisible()) {
        // Leaves the work to showEvent. The first call never gets here because m_shown is still
        // null, so both rows exist once the constructor is done.
        m_stale = true;
        return;
    }
    m_stale = false;
    // Counted before the comparison, so refreshes() includes runs that changed nothing, while
    // rowBuilds() counts only those that replaced the rows.
    ++m_refreshes;
    const protocol::Ptr<protocol::Room> room = m_room.value();
    // An empty list that outlives the call, giving the reference below something to name when
    // there is no room.
    static const QueueList kNoQueue;
    const QueueList& queue = room ? room->queue() : kNoQueue;
    const std::optional<std::string> activeId = room ? room->activeItemId() : std::nullopt;
    // Stays -1 both when the room has no active id and when that id isn't in the queue; the two
    // cases are shown alike.
    int activeIndex = -1;
    if (activeId)
        for (int i = 0; i < int(queue.size()); ++i)
            if (queue[std::size_t(i)]->id() == *activeId) {
                activeIndex = i;
                break;
            }
    // With nothing playing, the first entry stands in. For a queue A, B, C with B active the index
    // is 1 and the row shows B; with none active it shows A as ready, and nextQueueItem is given
    // -1. An empty queue gives null.
    const protocol::Ptr<QueueItem> now = activeIndex >= 0 ? queue[std::size_t(activeIndex)] : (queue.empty() ? nullptr : queue.front());
    const protocol::Ptr<QueueItem> next = nextQueueItem(queue, activeIndex);

    auto shown = std::make_unique<Shown>();
    shown->hasActive = activeIndex >= 0;
    shown->nowTitle = queueWorkspaceItemTitle(now.get());
    shown->nowSubtitle = queueWorkspaceItemSubtitle(now.get());
    shown->nextTitle = queueWorkspaceItemTitle(next.get());
    shown->nextSubtitle = queueWorkspaceItemSubtitle(next.get());
    std::vector<QueueWorkspaceGroup> groups = queueWorkspaceGroups(queue, activeId, m_position.value());
    // The size is turned into an int before subtracting, since an unsigned result would wrap: 5
    // groups against a limit of 12 give -7, and max makes that 0. The count has to be taken before
    // the list is cut.
    shown->moreGroups = std::max(0, int(groups.size()) - kWorkspaceGroupLimit);
    if (shown->moreGroups > 0)
        groups.resize(std::size_t(kWorkspaceGroupLimit));
    shown->groups = std::move(groups);
    // A position step that alters no visible text ends here, and the existing row widgets stay.
    if (m_shown && *m_shown == *shown)
        return;
    ++m_rowBuilds;

    const auto clear = [](QVBoxLayout* layout) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    };
    // From here m_nowRow and m_nextRow point to deleted widgets until they are assigned again just
    // below, so nothing in between may use them.
    clear(m_rows);
    m_nowRow = new WorkspaceNowNextRow(shown->hasActive ? AppLocalizations::queueWorkspaceNow() : AppLocalizations::queueWorkspaceReady(),
                                       now, shown->hasActive);
    m_nowRow->setObjectName(QStringLiteral("queueWorkspaceNowRow"));
    m_nextRow = new WorkspaceNowNextRow(AppLocalizations::queueWorkspaceNext(), next, false);
    m_nextRow->setObjectName(QStringLiteral("queueWorkspaceNextRow"));
    // The rows were made without a parent; adding them to the layout makes them children of the
    // scrolled content.
    m_rows->addWidget(m_nowRow);
    m_rows->addWidget(m_nextRow);
    // Needs both an entry playing and an action. The button is hidden rather than removed, so
    // pointers to it stay valid.
    m_nowPlaying->setVisible(shown->hasActive && bool(m_actions.nowPlaying));

    clear(m_groupList);
    for (const QueueWorkspaceGroup& group : shown->groups)
        m_groupList->addWidget(new WorkspaceGroupRow(group));
    if (shown->groups.empty())
        m_note->setText(AppLocalizations::queueWorkspaceNoGroups());
    else if (shown->moreGroups > 0)
        m_note->setText(AppLocalizations::queueWorkspaceMoreGroups(shown->moreGroups));
    else
        m_note->clear();
    // Hidden when empty, so that it takes no height or spacing in the column. structureNote relies
    // on this state.
    m_note->setVisible(!m_note->text().isEmpty());
    // Stored last, because the code above still reads `shown`, which is empty after the move.
    m_shown = std::move(shown);
}

// Rows in display order, valid only until refresh next rebuilds the list.
std::vector<WorkspaceGroupRow*> QueueWorkspaceSidePanel::groupRows() const
{
    std::vector<WorkspaceGroupRow*> out;
    for (int i = 0; i < m_groupList->count(); ++i)
        if (auto* row = qobject_cast<WorkspaceGroupRow*>(m_groupList->itemAt(i)->widget()))
            out.push_back(row);
    return out;
}

// isHidden tells whether the note itself was hidden, whereas isVisible would also be false while
// the panel or window is off screen. The text can therefore be read without showing the panel.
QString QueueWorkspaceSidePanel::structureNote() const { return m_note->isHidden() ? QString() : m_note->text(); }

// Draws the ground and border beneath the scroll area; the layout's 1 px margin keeps the children
// off the border.
void QueueWorkspaceSidePanel::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ui::fillRoundedFrame(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), wv::kBoxRadius,
                         QColor::fromRgba(theme.colors.surfaceContainerLow), QColor::fromRgba(theme.colors.outlineVariant));
}

// ---- the panel's workspace -------------------------------------------------------------------------

void installQueueWorkspace(QueuePanel& panel)
{
    // The panel's header and side-panel slot must already exist, as both are used as parents here.
    // The holder is passed on by reference, not copied.
    const RoomValue& room = panel.services().actions.room;
    // Made inside their places, so that they build with the theme and text scale of the window.
    panel.header()->setSummaryBar(new QueueWorkspaceSummaryBar(room, panel.fields().onCloseWorkspace, panel.header()));
    // Becomes null when the panel is destroyed, so the actions capture this instead of a reference
    // that could dangle.
    QPointer<QueuePanel> self(&panel);
    // Designated initialisers must follow the order in which the struct declares its members, so
    // reordering either side alone won't compile.
    QueueWorkspaceSidePanelActions actions{
        .addSong = [self] { startDetached(showAddSongBrowse(self), QStringLiteral("add song")); },
        .playFiles =
            [self] {
                // Tested when the button is clicked, not when the action is made, because the
                // panel may be gone by then.
                if (self)
                    startDetached(self->fileDrops().pickFilesAndUpload(), QStringLiteral("play files"));
            },
        .addBreak = [self] { startDetached(addBreakNext(self), QStringLiteral("add break")); },
        .nowPlaying =
            [self] {
                if (self)
                    self->following().resumeFollow();
            },
    };
    // The slot is passed as the parent at construction, so the constructor already looks up its
    // theme from inside the panel.
    panel.setSlotContent(QueuePanelSlot::sidePanel, new QueueWorkspaceSidePanel(room, panel.activePosition(), std::move(actions),
                                                                                panel.slot(QueuePanelSlot::sidePanel)));
}

} // namespace fc::screens
