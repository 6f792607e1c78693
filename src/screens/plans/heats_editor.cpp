#include "screens/plans/heats_editor.h"

#include "l10n/heat_texts.h"
#include "l10n/social_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/heats_actions.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/plan_queue_button.h"
#include "screens/plans/rounds_actions.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "services/plans/plan_apis.h"
#include "ui/components/deferred/lazy_row_column.h"
#include "ui/components/theme_scope.h"
#include "ui/plan/plan_controls.h"
#include "ui/layout/reading_order.h"
#include "ui/layout/retire_widget.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

#include <memory>
#include <set>

namespace fc::screens {

using l10n::HeatTexts;
using l10n::SocialTexts;
using protocol::HeatRoundRef;
using protocol::HeatTemplate;
using protocol::Ptr;
using protocol::PtrList;
using protocol::RoundTemplate;

namespace {

constexpr int kHeatStackedWidth = 720;
constexpr int kHeatWideSideWidth = 900;
constexpr int kHeatInspectorWidth = 1200;
constexpr int kHeatStripHeight = 160;
constexpr int kHeatColumnShelf = 260;
constexpr int kHeatWideShelf = 300;
constexpr int kHeatWorkspaceMaxWidth = 760;
constexpr int kHeatInspectorPanel = 280;
constexpr int kHeatStripCardWidth = 200;
constexpr double kHeatRowExtent = 72;
constexpr double kHeatHandleWidth = 40;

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
        auto known = m_heights.constFind(width);
        if (known == m_heights.cend())
            known = m_heights.insert(width, QLabel::heightForWidth(width));
        return *known;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange || event->type() == QEvent::ContentsRectChange)
            m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable QHash<int, int> m_heights;
};

QLabel* heatCaption(const QString& text, QWidget* parent)
{
    auto* label = room_parts::sectionLabel(text, parent);
    return label;
}

} // namespace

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

// ---- the editor ----

HeatEditorView::HeatEditorView(HeatEditorInputs inputs, Ptr<HeatTemplate> heat, bool wide, PlanFixCallback onFix, QWidget* parent,
                               HeatEditorBuild build)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_heat(std::move(heat))
    , m_refs(orderedRefs(*m_heat))
    , m_wide(wide)
    , m_onFix(std::move(onFix))
    , m_steps(
          *this,
          [this] {
              // For the width it has now.
              m_mode = heatEditorLayout(width(), m_wide);
              rebuildBody();
          },
          [this] {
              if (auto* column = m_shelf ? m_shelf->findChild<ui::LazyRowColumn*>() : nullptr)
                  column->makeRowsInView();
          })
{
    setObjectName(QStringLiteral("heat-editor-") + QString::fromStdString(m_heat->id()));
    const QPointer<HeatEditorView> self(this);
    m_cardActions = std::make_shared<HeatCardActions>();
    m_cardActions->add = [self](const std::string& roundId) {
        if (self)
            startDetached(self->addRound(roundId), QStringLiteral("heat add round"));
    };
    m_cardActions->dragStarted = [self](const RoundTemplate& round, QPoint grab, QPoint global) {
        if (self)
            self->dragStarted(round, grab, global);
    };
    m_cardActions->dragMoved = [self](QPoint global) {
        if (self)
            self->dragMoved(global);
    };
    m_cardActions->dragEnded = [self](QPoint global) {
        if (self)
            self->dragEnded(global);
    };
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The editor fills its parent's width: the body is built once for it, not again at the first resize.
    if (parent && parent->width() > width())
        resize(parent->width(), parent->height());
    m_mode = heatEditorLayout(width(), m_wide);
    if (build == HeatEditorBuild::whole)
        m_steps.makeWhole();
    connect(&m_inputs.plans.room, &StateHolder::changed, this, [this] {
        if (m_body)
            refreshActions();
    });
    connect(&m_inputs.plans.rounds, &StateHolder::changed, this, [this] {
        // Not made yet: it is made from the rounds as they are then.
        if (!m_body)
            return;
        // A card that holds the pointer must stay until the drag ends.
        if (m_feedback)
            m_bodyStale = true;
        else
            rebuildBody();
    });
}

HeatEditorView::~HeatEditorView()
{
    if (m_feedback)
        delete m_feedback.data();
}

void HeatEditorView::setVisible(bool visible)
{
    m_steps.beforeVisible(visible);
    QWidget::setVisible(visible);
}

void HeatEditorView::setHeat(Ptr<HeatTemplate> heat)
{
    if (!heat || heat == m_heat)
        return;
    m_heat = std::move(heat);
    m_refs = orderedRefs(*m_heat);
    // Not made yet: it is made from this heat.
    if (!m_body)
        return;
    refreshWorkspace();
    refreshStats();
    refreshActions();
    focusAddedRound();
}

void HeatEditorView::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    relayout();
}

void HeatEditorView::relayout()
{
    const HeatEditorLayout mode = heatEditorLayout(width(), m_wide);
    if (mode == m_mode)
        return;
    // Not made yet: it is made for the width it has then.
    if (!m_body) {
        m_mode = mode;
        return;
    }
    // A card that holds the pointer must stay until the drag ends; the new layout follows then.
    if (m_feedback) {
        m_bodyStale = true;
        return;
    }
    m_mode = mode;
    rebuildBody();
}

void HeatEditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

QList<HeatRoundCard*> HeatEditorView::cards() const
{
    // The cards made so far (those in view and a view's length around it), in the shelf's order.
    QList<HeatRoundCard*> made;
    if (auto* column = m_shelf ? m_shelf->findChild<ui::LazyRowColumn*>() : nullptr)
        for (QWidget* card : column->madeRows())
            made.append(static_cast<HeatRoundCard*>(card));
    return made;
}

QList<HeatRefRow*> HeatEditorView::rows() const
{
    QList<HeatRefRow*> rows;
    if (!m_list)
        return rows;
    for (int index = 0; index < int(m_refs.size()); ++index)
        if (auto* row = qobject_cast<HeatRefRow*>(m_list->rowWidget(itemKey(index))))
            rows << row;
    return rows;
}

QList<ui::PlanStat*> HeatEditorView::stats() const { return m_stats; }

Ptr<RoundTemplate> HeatEditorView::roundOf(const HeatRoundRef& ref) const
{
    return findRound(m_inputs.plans.rounds.list(), ref.roundTemplateId());
}

bool HeatEditorView::canStart() const { return m_inputs.plans.room.value() && !m_refs.empty() && !m_starting; }

void HeatEditorView::rebuildBody()
{
    m_bodyStale = false;
    // A round's row or card that holds the focus is made again with the body: the focus goes on
    // from the new one.
    std::optional<std::string> focusedCard;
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
        m_list->state().onReorder = [this](int from, int to) { startDetached(reorderRef(from, to), QStringLiteral("heat reorder")); };
        filled->addWidget(m_list, 1);
    }
    space->addWidget(m_filled, 1);
    if (m_mode == HeatEditorLayout::wideSide || m_mode == HeatEditorLayout::inspector) {
        m_workspace->setMaximumWidth(kHeatWorkspaceMaxWidth);
        row->addWidget(m_workspace, 1);
        row->addStretch(0);
    } else {
        row->addWidget(m_workspace, 1);
    }
    m_inspector = nullptr;
    m_inspectorActions = nullptr;
    m_stats.clear();
    if (m_mode == HeatEditorLayout::inspector) {
        row->addWidget(heatRule(true, body));
        m_inspector = buildInspector(body);
        m_inspector->setFixedWidth(kHeatInspectorPanel);
        row->addWidget(m_inspector);
    }

    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
        m_layout->removeWidget(m_body);
    }
    if (!m_built) {
        m_built = true;
        m_layout->addWidget(heatRule(false, this));
    }
    m_layout->addWidget(body, 1);
    // Shown now, not on the layout's next turn: a round's row or card takes the focus on at once.
    body->show();
    m_body = body;
    m_actionsKey.clear();
    refreshWorkspace();
    refreshStats();
    refreshActions();
    focusAddedRound();
    if (focusedCard)
        focusCard(*focusedCard);
}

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
    PtrList<RoundTemplate> shown;
    for (const auto& round : rounds)
        if (round)
            shown.push_back(round);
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
    for (const QString& label : {HeatTexts::statRounds(), HeatTexts::statDances(), HeatTexts::statThrough()}) {
        auto* stat = new ui::PlanStat(label, QStringLiteral("0"), panel);
        m_stats << stat;
        column->addWidget(stat);
    }
    column->addWidget(heatRule(false, panel));
    column->addWidget(new HeatNote(HeatTexts::inspectorNote(), panel));
    column->addStretch(1);
    m_inspectorActions = new QVBoxLayout;
    m_inspectorActions->setSpacing(8);
    column->addLayout(m_inspectorActions);
    return panel;
}

QWidget* HeatEditorView::emptyHint()
{
    if (m_emptyHint)
        return m_emptyHint;
    const ui::AppTheme& theme = ui::themeOf(this);
    m_emptyHint = new QWidget(m_workspace);
    m_emptyHint->setObjectName(QStringLiteral("heatEmptyHint"));
    auto* hint = new QVBoxLayout(m_emptyHint);
    hint->setSpacing(10);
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
        if (m_hintTitle->text() != title)
            m_hintTitle->setText(title);
        if (m_hintTitle->styleSheet() != color)
            m_hintTitle->setStyleSheet(color);
    } else if (m_emptyHint && !m_emptyHint->isHidden()) {
        m_emptyHint->hide();
    }
    m_list->reload();
}

void HeatEditorView::refreshStats()
{
    if (m_stats.size() != 3)
        return;
    const HeatMetrics metrics = heatMetrics(*m_heat, m_inputs.plans.rounds.list());
    m_stats[0]->setValues(HeatTexts::statRounds(), QString::number(metrics.rounds));
    m_stats[1]->setValues(HeatTexts::statDances(), QString::number(metrics.dances));
    m_stats[2]->setValues(HeatTexts::statThrough(), QString::number(metrics.roundsThrough));
}

void HeatEditorView::refreshActions()
{
    const bool inRoom = m_inputs.plans.room.value() != nullptr;
    const bool startable = canStart();
    const bool inspector = m_mode == HeatEditorLayout::inspector;
    const QString summary = heatSummary(*m_heat, m_inputs.plans.rounds.list());
    const QString key = QStringList{QString::fromStdString(m_heat->name()), summary, QString::number(inRoom), QString::number(startable),
                                    QString::number(inspector)}
                            .join(QChar(0x1f));
    if (m_header && key == m_actionsKey)
        return;
    m_actionsKey = key;
    // The header and the start controls are made again: the focus goes on from the control that
    // stands in the place of the one that had it.
    m_actionsFocus.leave(m_header, this);
    for (int i = 0; inspector && !m_actionsFocus.waiting() && i < m_inspectorActions->count(); ++i)
        m_actionsFocus.leave(m_inspectorActions->itemAt(i)->widget(), this);

    PlanQueueButton::QueueAction queue;
    if (startable)
        queue = [this](PlanStartMode mode) { startDetached(start(mode), QStringLiteral("heat start")); };
    auto* queueButton = new PlanQueueButton(m_inputs.plans.room, queue, true);
    queueButton->setObjectName(QStringLiteral("heatAddToQueue"));
    auto* startNow = room_parts::glyphButton(SocialTexts::startNow(), heatIcons::kPlay, QString(), false, nullptr);
    startNow->setObjectName(QStringLiteral("heatStartNow"));
    startNow->setEnabled(startable);
    connect(startNow, &QPushButton::clicked, this, [this] { startDetached(start(PlanStartMode::now), QStringLiteral("heat start")); });
    m_queue = queueButton;
    m_startNow = startNow;

    QList<QWidget*> actions;
    std::optional<QString> note;
    if (inspector) {
        while (QLayoutItem* item = m_inspectorActions->takeAt(0)) {
            ui::retireWidget(item->widget());
            delete item;
        }
        m_inspectorActions->addWidget(queueButton);
        m_inspectorActions->addWidget(startNow);
        if (!inRoom) {
            auto* joinNote = sheetNote(SocialTexts::joinRoomToStart(), m_inspector);
            joinNote->setObjectName(QStringLiteral("heatJoinNote"));
            m_inspectorActions->addWidget(joinNote);
        }
    } else {
        actions << queueButton << startNow;
        if (!inRoom)
            note = SocialTexts::joinRoomToStart();
    }
    auto* header = new ui::PlanEditorHeader({.title = QString::fromStdString(m_heat->name()),
                                             .onRename = [this](const QString& name) { startDetached(renameTo(name), QStringLiteral("heat rename")); },
                                             .summary = summary,
                                             .actions = actions,
                                             .note = note},
                                            this);
    header->setObjectName(QStringLiteral("heatEditorHeader"));
    ui::replaceInLayout(*m_layout, m_header, header);
    m_header = header;
    if (m_actionsFocus.waiting()) {
        // Now, not on the layouts' next turn.
        for (QWidget* made : {static_cast<QWidget*>(header), static_cast<QWidget*>(queueButton), static_cast<QWidget*>(startNow)})
            made->show();
        m_actionsFocus.arrive(this);
    }
}

void HeatEditorView::setStarting(bool starting)
{
    m_starting = starting;
    if (m_body)
        refreshActions();
}

// ---- the rows ----

QString HeatEditorView::itemKey(int index) const { return QStringLiteral("heat-ref-") + QString::fromStdString(m_refs[std::size_t(index)]->id()); }

double HeatEditorView::itemExtent(int) const { return kHeatRowExtent; }

void HeatEditorView::paintItem(QPainter&, const QRectF&, int, const QWidget*) const {}

QRectF HeatEditorView::dragHandleRect(const QRectF& rowRect, int) const { return {rowRect.left(), rowRect.top(), kHeatHandleWidth, rowRect.height()}; }

QString HeatEditorView::itemText(int index) const
{
    const Ptr<RoundTemplate> round = roundOf(*m_refs[std::size_t(index)]);
    return QString::number(index + 1) + QStringLiteral(". ") + (round ? QString::fromStdString(round->name()) : HeatTexts::roundDeleted());
}

QWidget* HeatEditorView::createRowWidget(int index, QWidget* parent)
{
    const QPointer<HeatEditorView> self(this);
    auto* row = new HeatRefRow({.openSettings = [self](const Ptr<HeatRoundRef>& ref) {
                                    if (self)
                                        self->openSettings(ref);
                                },
                                .remove = [self](const Ptr<HeatRoundRef>& ref) {
                                    if (self)
                                        startDetached(self->removeRef(ref), QStringLiteral("heat remove round"));
                                }},
                               parent);
    updateRowWidget(row, index);
    return row;
}

void HeatEditorView::updateRowWidget(QWidget* widget, int index)
{
    const Ptr<HeatRoundRef>& ref = m_refs[std::size_t(index)];
    static_cast<HeatRefRow*>(widget)->setRef(index, ref, roundOf(*ref));
}

void HeatEditorView::openSettings(const Ptr<HeatRoundRef>& ref)
{
    const Ptr<RoundTemplate> round = ref ? roundOf(*ref) : nullptr;
    if (!round)
        return;
    startDetached(showRefSettingsDialog(this, m_inputs, m_heat, ref, round), QStringLiteral("heat round settings"));
}

// ---- the shelf's drag ----

bool HeatEditorView::overWorkspace(QPoint global) const
{
    return m_workspace && m_workspace->isVisible() && m_workspace->rect().contains(m_workspace->mapFromGlobal(global));
}

void HeatEditorView::dragStarted(const RoundTemplate& round, QPoint grab, QPoint global)
{
    if (m_feedback)
        delete m_feedback.data();
    QWidget* host = window();
    m_feedback = new HeatDragFeedback(QString::fromStdString(round.name()), host);
    m_feedback->setGrab(grab);
    m_feedback->setProperty("roundId", QString::fromStdString(round.id()));
    m_feedback->show();
    m_feedback->follow(host->mapFromGlobal(global));
    dragMoved(global);
}

void HeatEditorView::dragMoved(QPoint global)
{
    if (!m_feedback)
        return;
    m_feedback->follow(window()->mapFromGlobal(global));
    const bool over = overWorkspace(global);
    if (over != m_workspace->dropHover()) {
        m_workspace->setDropHover(over);
        refreshWorkspace();
    }
}

void HeatEditorView::dragEnded(QPoint global)
{
    if (!m_feedback)
        return;
    const std::string roundId = m_feedback->property("roundId").toString().toStdString();
    delete m_feedback.data();
    const bool dropped = overWorkspace(global);
    if (m_workspace->dropHover()) {
        m_workspace->setDropHover(false);
        refreshWorkspace();
    }
    if (m_bodyStale) {
        m_mode = heatEditorLayout(width(), m_wide);
        rebuildBody();
    }
    if (dropped)
        startDetached(addRound(roundId), QStringLiteral("heat drop round"));
}

// ---- operations ----

QCoro::Task<> HeatEditorView::start(PlanStartMode mode)
{
    const QPointer<HeatEditorView> self(this);
    if (m_starting)
        co_return;
    setStarting(true);
    const Ptr<HeatTemplate> heat = m_heat;
    co_await startHeat(this, m_inputs.plans, heat, mode, m_onFix);
    if (self)
        self->setStarting(false);
}

QCoro::Task<> HeatEditorView::addRound(std::string roundId)
{
    const QPointer<HeatEditorView> self(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    if (!api)
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    const QString round = QString::fromStdString(roundId);
    std::set<std::string> before;
    for (const auto& ref : m_heat->rounds())
        if (ref)
            before.insert(ref->id());
    Ptr<HeatTemplate> answer;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { answer = co_await api->addRound(heatId, round); };
    const std::function<QString(const QString&)> lead = &HeatTexts::addFailed;
    const bool added = co_await runPlanCall(self.data(), call, lead);
    if (!self)
        co_return;
    // The keyboard goes on from the new round's row once the heat shows it (the card pressed, a
    // drop or "New round" alike); a refused add leaves it on the round's card.
    std::optional<std::string> made;
    if (added && answer)
        for (const auto& ref : answer->rounds())
            if (ref && !before.contains(ref->id()))
                made = ref->id();
    if (made) {
        self->m_focusRef = made;
        self->focusAddedRound();
    } else {
        self->focusCard(roundId);
    }
}

void HeatEditorView::focusAddedRound()
{
    if (!m_focusRef || !m_list || !isVisible() || !m_list->isVisible())
        return;
    if (m_list->focusRow(QStringLiteral("heat-ref-") + QString::fromStdString(*m_focusRef)))
        m_focusRef.reset();
}

bool HeatEditorView::focusCard(const std::string& roundId)
{
    auto* column = m_shelf ? m_shelf->findChild<ui::LazyRowColumn*>() : nullptr;
    const int index = column ? column->indexOf(QString::fromStdString(roundId)) : -1;
    return index >= 0 && isVisible() && column->focusRow(index);
}

QCoro::Task<> HeatEditorView::newRound()
{
    const QPointer<HeatEditorView> self(this);
    const Ptr<RoundTemplate> made = co_await createBlankRound(this, m_inputs.plans);
    if (!self || !made)
        co_return;
    co_await self->addRound(made->id());
}

QCoro::Task<> HeatEditorView::removeRef(Ptr<HeatRoundRef> ref)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    if (!api || !ref)
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    const QString refId = QString::fromStdString(ref->id());
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { co_await api->removeRound(heatId, refId); };
    const std::function<QString(const QString&)> lead = &HeatTexts::removeFailed;
    co_await runPlanCall(guard, call, lead);
}

QCoro::Task<> HeatEditorView::reorderRef(int from, int to)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    const std::vector<HeatRefPosition> changes = heatReorderChanges(*m_heat, from, to);
    if (!api || changes.empty())
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        for (const HeatRefPosition& change : changes) {
            const QString refId = QString::fromStdString(change.refId);
            const double position = change.position;
            co_await api->reorderRound(heatId, refId, position);
        }
    };
    const std::function<QString(const QString&)> lead = &HeatTexts::reorderFailed;
    co_await runPlanCall(guard, call, lead);
}

QCoro::Task<> HeatEditorView::renameTo(QString name)
{
    const QPointer<QWidget> guard(this);
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    if (!api)
        co_return;
    const QString heatId = QString::fromStdString(m_heat->id());
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> { co_await api->renameHeat(heatId, name); };
    const std::function<QString(const QString&)> lead = &HeatTexts::renameFailed;
    co_await runPlanCall(guard, call, lead);
}

} // namespace fc::screens
