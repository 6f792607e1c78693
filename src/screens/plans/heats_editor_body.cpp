/*
 * Builds the body of the heat editor: a shelf of rounds beside or above a workspace with the
 * heat's own rounds, plus a panel of figures when there is room. It also lets a round be dragged
 * from the shelf into the workspace. rebuildBody makes the parts again for the layout in m_mode,
 * then the refresh methods fill them from m_refs and m_heat. Members such as m_workspace and
 * m_stats point into the current body, so they are replaced or cleared together with it. A drag
 * passes through shelfDragStarted, shelfDragMoved and shelfDragEnded, and m_feedback exists only
 * while one is running.
 */
#include "screens/plans/heats_editor.h"

#include "l10n/heat_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/heat_rules.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/components/theme_scope.h"
#include "ui/plan/plan_controls.h"
#include "ui/layout/reading_order.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace fc::screens {

using l10n::HeatTexts;
using protocol::PtrList;
using protocol::RoundTemplate;

namespace {

// Editor widths at which heatEditorLayout changes the arrangement. They have to rise in this
// order, because after the stacked case it tests the largest one first.
constexpr int kHeatStackedWidth = 720;
constexpr int kHeatWideSideWidth = 900;
constexpr int kHeatInspectorWidth = 1200;
// Fixed sizes of the shelf: 160 high as a strip, 260 wide in the side layout, 300 wide in the two
// wider layouts.
constexpr int kHeatStripHeight = 160;
constexpr int kHeatColumnShelf = 260;
constexpr int kHeatWideShelf = 300;
constexpr int kHeatWorkspaceMaxWidth = 760;
constexpr int kHeatInspectorPanel = 280;
constexpr int kHeatStripCardWidth = 200;

// A hairline in the outline colour, painted (no style sheet of its own).
class HeatRule final : public QWidget {
public:
    HeatRule(quint32 color, QWidget* parent)
        : QWidget(parent)
        , m_color(color)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgba(m_color)); }

private:
    quint32 m_color;
};

// Only the thickness is fixed here; the length comes from the layout the line is put in. The
// colour is read from the parent's theme once, when the line is made.
QWidget* heatRule(bool vertical, QWidget* parent)
{
    auto* line = new HeatRule(ui::themeOf(parent).colors.outlineVariant, parent);
    if (vertical)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

// A note under a caption, as a sheet's note looks, that keeps the heights it wrapped to: the
// workspace's layout asks a wrapped note for its height many times at each width while the editor
// opens, and a label lays its whole text out again for each question.
class HeatNote final : public QLabel {
public:
    // The text has to stay as it is given here: the stored heights are keyed by width alone, and a
    // new text would not clear them.
    HeatNote(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        const ui::AppTheme& theme = ui::themeOf(parent);
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setFont(theme.text.bodySmall.font());
        setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSurfaceVariant)));
    }

    int heightForWidth(int width) const override
    {
        // The first question at a width measures the text, and later ones at that width get the
        // stored height. Asked five times at 300, the label lays its text out once.
        auto known = m_heights.constFind(width);
        if (known == m_heights.cend())
            known = m_heights.insert(width, QLabel::heightForWidth(width));
        return *known;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // Each of these can change the wrapped height at an unchanged width. The heights are
        // dropped before the base class handles the event, so that a question asked during its
        // handling is measured anew.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange || event->type() == QEvent::ContentsRectChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    // Wrapped height by width; mutable because heightForWidth is const and still has to fill it.
    mutable QHash<int, int> m_heights;
};

QLabel* heatCaption(const QString& text, QWidget* parent)
{
    auto* label = room_parts::sectionLabel(text, parent);
    return label;
}

} // namespace

// The narrow case comes first and ignores the wide flag. A width of 700 is stacked either way;
// 1000 is wideSide with the flag and side without it; 1200 with the flag is already inspector, as
// the limits themselves belong to the larger layout.
HeatEditorLayout heatEditorLayout(int width, bool wide)
{
    if (width < kHeatStackedWidth)
        return HeatEditorLayout::stacked;
    if (wide && width >= kHeatInspectorWidth)
        return HeatEditorLayout::inspector;
    if (wide && width >= kHeatWideSideWidth)
        return HeatEditorLayout::wideSide;
    return HeatEditorLayout::side;
}

// ---- the workspace ----

HeatWorkspace::HeatWorkspace(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("heatWorkspace"));
}

// Repaints only the tint. The empty heat's title and its colour also depend on the hover, so
// callers follow a change with refreshWorkspace.
void HeatWorkspace::setDropHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

void HeatWorkspace::paintEvent(QPaintEvent*)
{
    if (!m_hover)
        return;
    // A round over the heat: the whole area lights up faintly in the foreground colour.
    QColor tint = QColor::fromRgba(ui::themeOf(this).colors.onSurface);
    tint.setAlphaF(0.08);
    QPainter(this).fillRect(rect(), tint);
}

// Makes a whole new body for the layout in m_mode, which the caller has to set beforehand, and
// swaps it in for the old one. The order matters: the focus is read while the old body still
// stands, the new parts are made, the bodies are swapped, and only then are the parts filled and
// the focus handed on.
void HeatEditorView::rebuildBody()
{
    m_bodyStale = false;
    // A round's row or card that holds the focus is made again with the body: the focus goes on
    // from the new one.
    std::optional<std::string> focusedCard;
    // There is no body on the first build, and a focus outside the body is left alone. From the
    // focused widget the search climbs through its parents, since the focus may sit on a button
    // inside a row or card. One without its round is passed over.
    if (const QWidget* focused = window()->focusWidget(); m_body && focused && m_body->isAncestorOf(focused)) {
        for (const QWidget* up = focused; up && up != m_body; up = up->parentWidget()) {
            if (const auto* row = qobject_cast<const HeatRefRow*>(up); row && row->ref()) {
                m_focusRef = row->ref()->id();
                break;
            }
            if (const auto* card = qobject_cast<const HeatRoundCard*>(up); card && card->round()) {
                focusedCard = card->round()->id();
                break;
            }
        }
    }
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("heatEditorBody"));
    const bool stacked = m_mode == HeatEditorLayout::stacked;
    // The cast gives both branches one pointer type; the two layout classes are siblings and would
    // not convert to each other.
    QBoxLayout* row = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(body)) : new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_shelf = buildShelf(stacked, body);
    if (stacked)
        m_shelf->setFixedHeight(kHeatStripHeight);
    else
        m_shelf->setFixedWidth(m_mode == HeatEditorLayout::side ? kHeatColumnShelf : kHeatWideShelf);
    row->addWidget(m_shelf);
    row->addWidget(heatRule(!stacked, body));

    // The workspace and its list are made again with the body: the list keeps nothing of its own.
    m_workspace = new HeatWorkspace(body);
    auto* space = new QVBoxLayout(m_workspace);
    space->setContentsMargins(16, 12, 16, 12);
    space->setSpacing(8);
    // The hint of an empty heat is made once the heat is empty (refreshWorkspace), in front of the rounds.
    m_emptyHint = nullptr;
    m_hintTitle = nullptr;
    m_filled = new QWidget(m_workspace);
    {
        auto* filled = new QVBoxLayout(m_filled);
        filled->setContentsMargins(0, 0, 0, 0);
        filled->setSpacing(6);
        auto* head = new QHBoxLayout;
        head->addWidget(heatCaption(HeatTexts::playsInOrder(), m_filled));
        auto* line = heatRule(false, m_filled);
        head->addWidget(line, 1, Qt::AlignVCenter);
        filled->addLayout(head);
        filled->addWidget(new HeatNote(HeatTexts::interleaveNote(), m_filled));
        m_list = new ui::ReorderableList(*this, m_inputs.plans.scheduler, m_inputs.animations, m_filled);
        m_list->setObjectName(QStringLiteral("heatRefList"));
        m_list->setAccessibleName(HeatTexts::roundsListName());
        m_list->setFrameShape(QFrame::NoFrame);
        // The list is new with each body, so its reorder handler has to be set again here.
        m_list->state().onReorder = [this](int from, int to) { startDetached(reorderRef(from, to), QStringLiteral("heat reorder")); };
        filled->addWidget(m_list, 1);
    }
    space->addWidget(m_filled, 1);
    // The workspace takes the free width up to its cap, and the stretch after it takes the rest.
    // In a body 1400 wide with the inspector, 300 for the shelf, 280 for the panel and two lines
    // of 1 leave 818: 760 go to the workspace and 58 stay empty.
    if (m_mode == HeatEditorLayout::wideSide || m_mode == HeatEditorLayout::inspector) {
        m_workspace->setMaximumWidth(kHeatWorkspaceMaxWidth);
        row->addWidget(m_workspace, 1);
        row->addStretch(0);
    } else {
        row->addWidget(m_workspace, 1);
    }
    // These still point into the old body. They are cleared in every layout, so that without an
    // inspector refreshStats finds no figures and does nothing.
    m_inspector = nullptr;
    m_inspectorActions = nullptr;
    m_stats.clear();
    if (m_mode == HeatEditorLayout::inspector) {
        row->addWidget(heatRule(true, body));
        m_inspector = buildInspector(body);
        m_inspector->setFixedWidth(kHeatInspectorPanel);
        row->addWidget(m_inspector);
    }

    // The old body is hidden at once but deleted only when control is back in the event loop, so a
    // rebuild started from a handler of one of its widgets does not destroy that widget while it
    // is still running.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
        m_layout->removeWidget(m_body);
    }
    // The line on top belongs to the view and not to the body, so it is added once, ahead of the
    // first body; later bodies are appended below it.
    if (!m_built) {
        m_built = true;
        m_layout->addWidget(heatRule(false, this));
    }
    m_layout->addWidget(body, 1);
    // Shown now, not on the layout's next turn: a round's row or card takes the focus on at once.
    body->show();
    m_body = body;
    // The inspector's column of actions is now either new and empty or gone, so the key kept for
    // the previous one is dropped before refreshActions runs.
    m_actionsKey.clear();
    refreshWorkspace();
    refreshStats();
    refreshActions();
    // The focus is moved last, once refreshWorkspace has reloaded the list. A focused row goes on
    // through m_focusRef, a focused card through the local id.
    focusAddedRound();
    if (focusedCard)
        focusCard(*focusedCard);
}

// Without any rounds the shelf holds a note and a button for a new round, and returns early.
// Otherwise it is a scroll area that runs sideways as a strip and downwards as a column.
QWidget* HeatEditorView::buildShelf(bool strip, QWidget* parent)
{
    // Made in its parent: a part moved into another later is styled again, whole.
    auto* shelf = new QWidget(parent);
    shelf->setObjectName(QStringLiteral("heatShelf"));
    auto* column = new QVBoxLayout(shelf);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    const PtrList<RoundTemplate>& rounds = m_inputs.plans.rounds.list();
    if (rounds.empty()) {
        column->addWidget(sheetNote(HeatTexts::noRounds(), shelf));
        auto* add = room_parts::glyphButton(HeatTexts::newRound(), heatIcons::kAdd, QStringLiteral("tonal"), false, shelf);
        add->setObjectName(QStringLiteral("heatNewRound"));
        connect(add, &QPushButton::clicked, this, [this] { startDetached(newRound(), QStringLiteral("heat new round")); });
        column->addWidget(add, 0, Qt::AlignLeft);
        column->addStretch(1);
        return shelf;
    }
    column->addWidget(heatCaption(HeatTexts::availableRounds(), shelf));
    auto* scroll = new QScrollArea(shelf);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(strip ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(strip ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    auto* list = new QWidget(scroll);
    list->setAccessibleName(HeatTexts::availableRounds());
    QBoxLayout* cards = strip ? static_cast<QBoxLayout*>(new QHBoxLayout(list)) : new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 0, 0);
    // Only the rounds in view (and a view's length around it) have cards: a shelf of hundreds of
    // rounds opens at once.
    auto* shelfCards = new ui::LazyRowColumn(list, strip ? Qt::Horizontal : Qt::Vertical);
    shelfCards->setObjectName(QStringLiteral("heatShelfCards"));
    shelfCards->setSpacing(8);
    // Cards are made once the shelf shows, after the heat's rows, and more as it scrolls: each
    // time, Tab is set to read the shelf first again.
    connect(shelfCards, &ui::LazyRowColumn::rowsMade, this, [this, shelfCards] { ui::chainTabOrder({shelfCards, m_workspace, m_inspector}); });
    cards->addWidget(shelfCards, 0, strip ? Qt::AlignTop : Qt::Alignment());
    cards->addStretch(1);
    scroll->setWidget(list);
    // Null entries are left out first, so that the count, the keys and the cards share one set of
    // indices.
    PtrList<RoundTemplate> shown;
    for (const auto& round : rounds)
        if (round)
            shown.push_back(round);
    // The handlers hold their own copy of the list, so an index keeps meaning the same round
    // however late a card is made. That is also why update has nothing to do.
    shelfCards->setRows({.count = int(shown.size()),
                     .key = [shown](int index) { return QString::fromStdString(shown[std::size_t(index)]->id()); },
                     .make = [this, shown, strip, shelfCards](int index) -> QWidget* {
                         auto* card = new HeatRoundCard(m_inputs.plans.scheduler, shown[std::size_t(index)], m_cardActions, shelfCards);
                         if (strip)
                             card->setFixedWidth(kHeatStripCardWidth);
                         return card;
                     },
                     .update = [](QWidget*, int) {}});
    column->addWidget(scroll, 1);
    return shelf;
}

QWidget* HeatEditorView::buildInspector(QWidget* parent)
{
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("heatInspector"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    column->addWidget(heatCaption(HeatTexts::heatRun(), panel));
    // refreshStats fills these by position, so the order here and the count of three have to match
    // it.
    for (const QString& label : {HeatTexts::statRounds(), HeatTexts::statDances(), HeatTexts::statThrough()}) {
        auto* stat = new ui::PlanStat(label, QStringLiteral("0"), panel);
        m_stats << stat;
        column->addWidget(stat);
    }
    column->addWidget(heatRule(false, panel));
    column->addWidget(new HeatNote(HeatTexts::inspectorNote(), panel));
    column->addStretch(1);
    // Left empty here; the layout is kept in a member so that actions can be put in later.
    m_inspectorActions = new QVBoxLayout;
    m_inspectorActions->setSpacing(8);
    column->addLayout(m_inspectorActions);
    return panel;
}

// Makes the hint on the first call and returns the same widget until rebuildBody resets the
// pointer. m_workspace has to exist already, with its box layout set.
QWidget* HeatEditorView::emptyHint()
{
    if (m_emptyHint)
        return m_emptyHint;
    const ui::AppTheme& theme = ui::themeOf(this);
    m_emptyHint = new QWidget(m_workspace);
    m_emptyHint->setObjectName(QStringLiteral("heatEmptyHint"));
    auto* hint = new QVBoxLayout(m_emptyHint);
    hint->setSpacing(10);
    // One part of the spare height goes above and two parts below, so the hint sits higher than
    // the middle: of 300 spare pixels, 100 are above it.
    hint->addStretch(1);
    auto* circle = heatIconLabel(heatIcons::kDrag, 28, theme.colors.onSurfaceVariant, m_emptyHint);
    circle->setFixedSize(64, 64);
    circle->setTile(theme.colors.surfaceContainerHigh, 32);
    hint->addWidget(circle, 0, Qt::AlignHCenter);
    m_hintTitle = new QLabel(m_emptyHint);
    m_hintTitle->setObjectName(QStringLiteral("heatEmptyTitle"));
    m_hintTitle->setAlignment(Qt::AlignCenter);
    m_hintTitle->setFont(theme.text.titleMedium.font());
    hint->addWidget(m_hintTitle);
    auto* text = sheetNote(HeatTexts::emptyHint(), m_emptyHint);
    text->setAlignment(Qt::AlignCenter);
    text->setMaximumWidth(420);
    hint->addWidget(text, 0, Qt::AlignHCenter);
    hint->addStretch(2);
    static_cast<QBoxLayout*>(m_workspace->layout())->insertWidget(0, m_emptyHint, 1);
    return m_emptyHint;
}

// Shows either the list or the hint, depending on whether m_refs is empty, and words the hint for
// a round hovering over it or not. Runs after a rebuild and at each change of the hover.
void HeatEditorView::refreshWorkspace()
{
    const bool empty = m_refs.empty();
    // Shown and hidden only on a change: showing a part polishes it and lays out its parent at once.
    if (m_filled->isHidden() != empty)
        m_filled->setVisible(!empty);
    if (empty) {
        emptyHint()->setVisible(true);
        const QString title = m_workspace->dropHover() ? HeatTexts::dropToAdd() : HeatTexts::dragHere();
        const ui::AppTheme& theme = ui::themeOf(this);
        const QString color = QStringLiteral("color: %1;")
                                  .arg(room_parts::css(m_workspace->dropHover() ? theme.colors.onSurface : theme.colors.onSurfaceVariant));
        // Text and style are set only when they differ, since setting a style sheet makes Qt style
        // the label again even if it is the same.
        if (m_hintTitle->text() != title)
            m_hintTitle->setText(title);
        if (m_hintTitle->styleSheet() != color)
            m_hintTitle->setStyleSheet(color);
    } else if (m_emptyHint && !m_emptyHint->isHidden()) {
        m_emptyHint->hide();
    }
    m_list->reload();
}

// Without the inspector m_stats is empty and nothing is counted. The positions follow the order in
// which buildInspector adds the figures.
void HeatEditorView::refreshStats()
{
    if (m_stats.size() != 3)
        return;
    const HeatMetrics metrics = heatMetrics(*m_heat, m_inputs.plans.rounds.list());
    m_stats[0]->setValues(HeatTexts::statRounds(), QString::number(metrics.rounds));
    m_stats[1]->setValues(HeatTexts::statDances(), QString::number(metrics.dances));
    m_stats[2]->setValues(HeatTexts::statThrough(), QString::number(metrics.roundsThrough));
}

// ---- the shelf's drag ----

bool HeatEditorView::overWorkspace(QPoint global) const
{
    // The point is turned into the workspace's own coordinates before the test. With no workspace,
    // or a hidden one, the answer is false.
    return m_workspace && m_workspace->isVisible() && m_workspace->rect().contains(m_workspace->mapFromGlobal(global));
}

void HeatEditorView::shelfDragStarted(const RoundTemplate& round, QPoint grab, QPoint global)
{
    // A picture left over from a drag that never ended is removed first, so that there is one at
    // most.
    if (m_feedback)
        delete m_feedback.data();
    QWidget* host = window();
    // Made in the window and not in the shelf, whose edges would cut it off on its way to the
    // workspace.
    m_feedback = new HeatDragFeedback(QString::fromStdString(round.name()), host);
    m_feedback->setGrab(grab);
    // The id travels on the picture itself, so the end of the drag does not need the round object
    // again.
    m_feedback->setProperty("roundId", QString::fromStdString(round.id()));
    m_feedback->show();
    m_feedback->follow(host->mapFromGlobal(global));
    // Sets the hover for the starting point too, without waiting for the first move.
    shelfDragMoved(global);
}

void HeatEditorView::shelfDragMoved(QPoint global)
{
    if (!m_feedback)
        return;
    m_feedback->follow(window()->mapFromGlobal(global));
    const bool over = overWorkspace(global);
    // Moves come in quick succession, so the tint and the hint are touched only when the pointer
    // crosses the workspace's edge.
    if (over != m_workspace->dropHover()) {
        m_workspace->setDropHover(over);
        refreshWorkspace();
    }
}

void HeatEditorView::shelfDragEnded(QPoint global)
{
    if (!m_feedback)
        return;
    // Has to be read before the picture that carries it is deleted.
    const std::string roundId = m_feedback->property("roundId").toString().toStdString();
    delete m_feedback.data();
    // Tested before a possible rebuild, while the workspace the user dropped on is still the
    // current one.
    const bool dropped = overWorkspace(global);
    if (m_workspace->dropHover()) {
        m_workspace->setDropHover(false);
        refreshWorkspace();
    }
    // rebuildBody reads m_mode but does not work it out, so the layout for the present width is
    // chosen first.
    if (m_bodyStale) {
        m_mode = heatEditorLayout(width(), m_wide);
        rebuildBody();
    }
    // Comes last, so that adding the round starts against the rebuilt body. A drop anywhere else
    // adds nothing.
    if (dropped)
        startDetached(addRound(roundId), QStringLiteral("heat drop round"));
}

} // namespace fc::screens
