/*
 * Shows one plan as a row of the list and carries out what the user picks on it. The list pushes
 * new data in through setPlan and setState, which compare it with what is shown and refresh only
 * as much as the difference needs. Play and the menu both lead to run, which lets one action
 * through at a time and hands the work to the round, heat or social operations; stopping a running
 * social goes straight to the connection. Since those operations suspend, the row may be destroyed
 * or given another plan midway, so they work from copies. Selection and hover feed one animated
 * number, from which the background is painted.
 */
#include "screens/plans/list/plan_row.h"

#include "l10n/app_localizations.h"
#include "l10n/plan_list_texts.h"
#include "screens/plans/heat_rules.h"
#include "screens/plans/heats_actions.h"
#include "screens/plans/round_rules.h"
#include "screens/plans/rounds_actions.h"
#include "screens/plans/socials/social_rules.h"
#include "screens/plans/socials/socials_actions.h"
#include "ui/components/app_pill.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/component_rules.h"
#include "ui/components/elided_label.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_menu.h"
#include "ui/overlays/notices.h"
#include "ui/plan/dance_glyph_strip.h"
#include "ui/theme/motion.h"
#include "util/detached_task.h"

#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::PlanListTexts;

namespace {

constexpr int kRowTile = 40;
constexpr int kRowPadH = 12;
constexpr int kRowPadV = 10;
constexpr int kRowTileGap = 12;
constexpr Millis kHighlightDuration{120};

char16_t kindIcon(PlanKind kind)
{
    switch (kind) {
    case PlanKind::round:
        return ui::icons::kFormatListNumbered;
    case PlanKind::heat:
        return ui::icons::kLayers;
    case PlanKind::social:
        return ui::icons::kNightlife;
    }
    return ui::icons::kFormatListNumbered;
}

QString kindLabel(PlanKind kind)
{
    switch (kind) {
    case PlanKind::round:
        return PlanListTexts::kindRound();
    case PlanKind::heat:
        return PlanListTexts::kindHeat();
    case PlanKind::social:
        return PlanListTexts::kindSocial();
    }
    return {};
}

double highlightLevel(const PlanRowState& state, bool hovered)
{
    return state.selected ? 2 : hovered ? 1 : 0;
}

} // namespace

// The plan's name in bold, two lines at most, the second cut with an ellipsis.
class PlanRowName final : public QWidget {
public:
    explicit PlanRowName(QWidget* parent)
        : QWidget(parent)
    {
        // Clicks on the name fall through to the body underneath, which is the actual button. The
        // strip, the summary and the mixing pill are set up the same way, so the text area has no
        // dead spots.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignored horizontally, so a long name never pushes the row wider; it takes the width it
        // is given and answers with a height.
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void set(const QString& text, bool selected)
    {
        if (text == m_text && selected == m_selected)
            return;
        m_text = text;
        m_selected = selected;
        // The cached lines are keyed by width alone, so they must go when the text changes. The
        // height may change with them, hence updateGeometry as well as a repaint.
        m_lines.clear();
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The lines must be fetched first: that call brings m_linesFont up to date, and the height
        // below is measured with it.
        const qsizetype count = lines(width).size();
        return int(std::ceil(count * QFontMetricsF(m_linesFont).height()));
    }
    QSize sizeHint() const override { return {120, heightForWidth(std::max(width(), 120))}; }
    QSize minimumSizeHint() const override { return {0, int(std::ceil(QFontMetricsF(font()).height()))}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(QColor::fromRgba(theme.colors.onSurface));
        const double line = QFontMetricsF(font()).height();
        double y = 0;
        for (const QString& text : lines(width())) {
            painter.drawText(QRectF(0, y, width(), line), Qt::AlignLeading | Qt::AlignVCenter, text);
            y += line;
        }
    }

private:
    QFont font() const
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        ui::TextStyle style = theme.text.titleSmall;
        // The weight depends on the selection, so selecting a row can change where its name breaks
        // and with it the row's height.
        style.weight = m_selected ? 800 : 600;
        return style.font(ui::textScaleOf(this));
    }
    // The lines at a width, laid out once per text, font and width: layouts ask at the row's width and
    // at the width of the size hint, over and over on every relayout of the list.
    const QStringList& lines(int width) const
    {
        const QFont font = this->font();
        // The theme and text scale can change without set being called, so the font is compared on
        // each call and a different one empties the cache.
        if (font != m_linesFont) {
            m_lines.clear();
            m_linesFont = font;
        }
        if (const auto known = m_lines.constFind(width); known != m_lines.cend())
            return *known;
        // Keeps the cache small while the pane is being resized, when every step brings a new
        // width. At most nine widths are held before it starts over.
        if (m_lines.size() > 8)
            m_lines.clear();
        // The returned reference points into the hash and is good only until the next call, which
        // may clear or grow it.
        return m_lines[width] = layoutLines(width);
    }
    QStringList layoutLines(int width) const
    {
        const QFont font = this->font();
        const QString text = ui::layoutLine(m_text); // a long name costs no more than its head, its line breaks none
        QTextLayout layout(text, font);
        layout.beginLayout();
        QStringList out;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's start and length are read, since it decides
            // how much text the line takes. At least 1 keeps a widget not yet laid out from asking
            // for a zero width.
            line.setLineWidth(std::max(1, width));
            if (out.size() == 1) {
                // The second line takes the rest of the name, cut to fit.
                out.append(ui::elidedLine(QFontMetrics(font), text.mid(line.textStart()), std::max(1, width)));
                break;
            }
            out.append(text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // A name that yields no line still counts as one, so the row keeps the height of a line of
        // text.
        if (out.isEmpty())
            out.append(QString());
        return out;
    }

    QString m_text;
    bool m_selected = false;
    mutable QHash<int, QStringList> m_lines;
    mutable QFont m_linesFont;
};

// ---- the body ----

PlanRowBody::PlanRowBody(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("planRowBody"));
    setCheckable(true);
    ui::setAccessibleRole(this, QAccessible::ListItem); // a row of the list that selects its plan
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void PlanRowBody::keyPressEvent(QKeyEvent* event)
{
    // QAbstractButton clicks on Space by itself; Return and Enter are added here. A held key is
    // left to the base class so that it does not click over and over.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Draws only the focus ring and the icon tile. The texts are child widgets and the highlight
// behind them belongs to the row, so the base class is not asked to paint a button.
void PlanRowBody::paintEvent(QPaintEvent*)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        painter.setPen(QPen(QColor::fromRgba(theme.colors.primary), 1.5));
        painter.drawPath(ring);
    }
    // Pinned to the top left rather than centred, so the tile stays level with the first line when
    // the name wraps to two.
    const QRectF tile(kRowPadH, kRowPadV, kRowTile, kRowTile);
    QPainterPath path;
    path.addRoundedRect(tile, 10, 10);
    painter.fillPath(path, QColor::fromRgba(isChecked() ? theme.colors.primaryContainer : theme.colors.surfaceContainerHighest));
    ui::paintIcon(painter, tile, m_icon, 22, isChecked() ? theme.colors.onPrimaryContainer : theme.colors.onSurfaceVariant);
}

// ---- the row ----

PlanRow::PlanRow(PlanInputs inputs, PlanEntry plan, PlanRowState state, PlanRowCallbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_plan(std::move(plan))
    , m_state(state)
    , m_callbacks(std::move(callbacks))
    , m_body(new PlanRowBody(this))
{
    // Tests and the list find a row by its plan's key.
    setObjectName(QStringLiteral("plan-") + QString::fromStdString(m_plan.key));
    setAttribute(Qt::WA_Hover);
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    row->addWidget(m_body, 1);

    auto* texts = new QVBoxLayout(m_body);
    // The left margin of 12 + 40 + 12 = 64 clears the tile, which the body paints itself and the
    // layout knows nothing about.
    texts->setContentsMargins(kRowPadH + kRowTile + kRowTileGap, kRowPadV, 4, kRowPadV);
    texts->setSpacing(4);
    m_name = new PlanRowName(m_body);
    texts->addWidget(m_name);
    m_strip = new ui::DanceGlyphStrip({}, m_body);
    m_strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_strip);
    ui::TextStyle summaryStyle = theme.textStyles ? theme.textStyles->tabularSmall : theme.text.bodySmall;
    summaryStyle.tabularFigures = true;
    m_summary = new ui::ElidedLabel(QString(), summaryStyle, theme.colors.onSurfaceVariant, m_body);
    m_summary->setObjectName(QStringLiteral("planRowSummary"));
    m_summary->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_summary);
    m_texts = texts;
    // A checkable button has already toggled itself by the time clicked arrives. The check is put
    // back first, and the row changes its look only when the list answers with a new state.
    connect(m_body, &QAbstractButton::clicked, this, [this] {
        // The body stays checked exactly when the list has it selected.
        m_body->setChecked(m_state.selected);
        if (m_callbacks.tapped)
            m_callbacks.tapped();
    });

    m_play = new ui::GlyphButton(ui::icons::kPlayArrow, QString(), ui::GlyphButtonLook::row(), this);
    m_play->setObjectName(QStringLiteral("planRowPlay"));
    // The state is read at the click, not when the button was made, because the same button serves
    // as Play and as Stop.
    connect(m_play, &QAbstractButton::clicked, this, [this] {
        if (m_state.mixingNow)
            stopSocial();
        else
            startDetached(run(PlanRowAction::startNow), QStringLiteral("plan row start"));
    });
    row->addWidget(m_play, 0, Qt::AlignVCenter);
    m_menu = new ui::GlyphButton(ui::icons::kMoreVert, QString(), ui::GlyphButtonLook::row(), this);
    m_menu->setObjectName(QStringLiteral("planRowMenu"));
    connect(m_menu, &QAbstractButton::clicked, this, [this] { startDetached(openMenu(), QStringLiteral("plan row menu")); });
    row->addWidget(m_menu, 0, Qt::AlignVCenter);

    // Set directly rather than through retarget, so a row created as selected appears that way at
    // once instead of fading in.
    m_highlight = highlightLevel(m_state, m_hovered);
    refreshContent();
}

PlanRow::~PlanRow() = default;

void PlanRow::setPlan(PlanEntry plan)
{
    // The same template is not enough for a heat: its rounds can change while the heat itself does
    // not, and then the labels differ. The entry is still replaced when nothing visible changed,
    // since its time of use may be newer.
    if (plan.plan == m_plan.plan && plan.danceLabels() == m_plan.danceLabels()) {
        m_plan = std::move(plan);
        return;
    }
    // A new list from the server: redraw only what it changed for this plan.
    const bool same = plan.name == m_plan.name && plan.danceLabels() == m_plan.danceLabels() && plan.kind == m_plan.kind;
    // Taken before the plan is replaced, because summary reads m_plan. It catches edits that
    // change neither name nor dances but do change the summary line.
    const QString before = summary();
    m_plan = std::move(plan);
    if (!same || summary() != before)
        refreshContent();
}

void PlanRow::setState(PlanRowState state)
{
    if (state == m_state)
        return;
    // Selection and mixing affect the name, tile, summary and spoken label. Any other difference
    // in the state concerns only the Play button, so the texts are left alone.
    const bool content = state.selected != m_state.selected || state.mixingNow != m_state.mixingNow;
    m_state = state;
    if (content)
        refreshContent();
    else
        refreshControls();
    // Called in both cases; it returns at once when the level is already right and no animation is
    // set.
    retarget();
}

QString PlanRow::summary() const
{
    if (const auto* round = m_plan.round())
        return roundPlanSummary(*round);
    if (const auto* heat = m_plan.heat())
        return heatPlanSummary(*heat);
    if (const auto* social = m_plan.social())
        return socialPlanSummary(*social);
    return {};
}

QString PlanRow::accessibleLabel() const
{
    QStringList parts{kindLabel(m_plan.kind), m_plan.name};
    if (!m_plan.danceLabels().isEmpty())
        parts.append(m_plan.danceLabels().join(QStringLiteral(", ")));
    // Follows what is on screen, where the mixing pill takes the place of the summary.
    parts.append(m_state.mixingNow ? PlanListTexts::mixingNow() : summary());
    return parts.join(QStringLiteral(", "));
}

void PlanRow::refreshContent()
{
    m_body->setTile(kindIcon(m_plan.kind));
    m_body->setChecked(m_state.selected);
    m_name->set(m_plan.name, m_state.selected);
    m_strip->setDances(m_plan.danceLabels());
    m_strip->setVisible(!m_plan.danceLabels().isEmpty());
    m_summary->setFullText(summary());
    // Summary and pill share one slot in the text column and are never both shown.
    m_summary->setVisible(!m_state.mixingNow);
    // "Mixing now" is made the first time the plan is the running social (one row at most).
    if (m_state.mixingNow && !m_mixing) {
        m_mixing = new ui::AppPill({.label = PlanListTexts::mixingNow(), .icon = std::nullopt, .tone = ui::AppPillTone::accent,
                                    .color = std::nullopt, .onTap = {}, .tooltip = std::nullopt, .dense = true, .dot = true},
                                   m_body);
        m_mixing->setObjectName(QStringLiteral("planRowMixing"));
        m_mixing->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_texts->addWidget(m_mixing, 0, Qt::AlignLeading);
    }
    if (m_mixing)
        m_mixing->setVisible(m_state.mixingNow);
    m_body->setAccessibleName(accessibleLabel());
    m_menu->setTip(AppLocalizations::plansMoreActionsNamed(m_plan.name));
    // Play's look and tip depend on the plan's name and the mixing state, so a content refresh has
    // to end with the controls.
    refreshControls();
}

void PlanRow::refreshControls()
{
    if (m_state.mixingNow) {
        m_play->setGlyph(ui::icons::kStop);
        m_play->setTip(PlanListTexts::stopSocial());
        // Stop is available even while an action is running, unlike starting, which asks canStart.
        m_play->setEnabled(true);
    } else {
        m_play->setGlyph(ui::icons::kPlayArrow);
        m_play->setTip(AppLocalizations::plansStartNowNamed(m_plan.name));
        m_play->setEnabled(canStart());
    }
}

void PlanRow::setBusy(bool busy)
{
    m_busy = busy;
    refreshControls();
}

void PlanRow::stopSocial()
{
    // Without "removeUpcoming": the songs already queued play out.
    if (!m_inputs.connection.stopSocial(false))
        ui::showRoomChangeNotSaved(this);
}

QList<PlanRowAction> PlanRow::menuActions() const
{
    QList<PlanRowAction> actions;
    // The running social offers only rename and remove here; stopping it is the job of the Play
    // button.
    if (!m_state.mixingNow) {
        actions.append(PlanRowAction::startNow);
        if (canStartAfter())
            actions.append(PlanRowAction::startAfter);
        actions.append(PlanRowAction::addToQueue);
    }
    actions.append({PlanRowAction::rename, PlanRowAction::remove});
    return actions;
}

QCoro::Task<> PlanRow::openMenu()
{
    QList<ui::AppMenuItem> items;
    for (const PlanRowAction action : menuActions()) {
        ui::AppMenuItem item;
        item.value = int(action);
        switch (action) {
        case PlanRowAction::startNow:
            item = {PlanListTexts::startNow(), int(action), ui::icons::kPlayArrow, canStart()};
            break;
        case PlanRowAction::startAfter:
            item = {PlanListTexts::startAfter(), int(action), ui::icons::kQueuePlayNext, true};
            break;
        case PlanRowAction::addToQueue:
            item = {PlanListTexts::addToQueue(), int(action), ui::icons::kPlaylistAdd, canStart()};
            // Appended here so that the shared append after the switch adds the separator instead,
            // which divides the ways of playing the plan from rename and remove.
            items.append(item);
            item = ui::AppMenuItem::separator();
            break;
        case PlanRowAction::rename:
            item = {PlanListTexts::rename(), int(action), ui::icons::kEdit, true};
            break;
        case PlanRowAction::remove:
            item = {PlanListTexts::remove(), int(action), ui::icons::kDelete, true};
            break;
        }
        items.append(item);
    }
    // The menu can stay open while the list is rebuilt and this row deleted, so the row is checked
    // before any member is touched. Dismissing the menu yields no value and ends here too.
    const QPointer<PlanRow> self(this);
    const std::optional<QVariant> chosen = co_await ui::showAppMenu(m_menu, items);
    if (!self || !chosen)
        co_return;
    const auto action = PlanRowAction(chosen->toInt());
    co_await run(action);
}

QCoro::Task<> PlanRow::run(PlanRowAction action)
{
    // A second action is dropped, not queued, while the first is still under way. Both Play and
    // the menu come through here, so one flag covers them.
    if (m_busy)
        co_return;
    const QPointer<PlanRow> self(this);
    setBusy(true);
    co_await runAction(action);
    // Also after a failure; the operations report their own.
    if (self)
        setBusy(false);
}

QCoro::Task<> PlanRow::runAction(PlanRowAction action)
{
    // These copies live in the coroutine and outlast the row and any setPlan during a wait. The
    // three pointers below point into this copy, not into m_plan, and at most one of them is set.
    const PlanEntry plan = m_plan;
    const PlanInputs inputs = m_inputs;
    const PlanFixCallback fix = m_callbacks.fix;
    // Rename and remove also end up with "now" here, but neither of them reads the mode.
    const auto mode = action == PlanRowAction::startAfter ? PlanStartMode::afterCurrent
                      : action == PlanRowAction::addToQueue ? PlanStartMode::end
                                                            : PlanStartMode::now;
    const auto* round = std::get_if<protocol::Ptr<protocol::RoundTemplate>>(&plan.plan);
    const auto* heat = std::get_if<protocol::Ptr<protocol::HeatTemplate>>(&plan.plan);
    const auto* social = std::get_if<protocol::Ptr<protocol::SocialTemplate>>(&plan.plan);
    switch (action) {
    case PlanRowAction::startNow:
    case PlanRowAction::startAfter:
    case PlanRowAction::addToQueue:
        if (round)
            co_await startRound(this, inputs, *round, mode, fix);
        else if (heat)
            co_await startHeat(this, inputs, *heat, mode, fix);
        else if (social)
            co_await startSocial(this, inputs, *social, mode, fix);
        co_return;
    case PlanRowAction::rename:
        if (round)
            co_await renameRound(this, inputs, *round);
        else if (heat)
            co_await renameHeat(this, inputs, *heat);
        else if (social)
            co_await renameSocial(this, inputs, *social);
        co_return;
    case PlanRowAction::remove: {
        // The server's list may drop this row before the delete's answer arrives: the list still
        // hears of the deletion.
        const std::function<void()> onDeleted = m_callbacks.deleted;
        bool deleted = false;
        if (round)
            deleted = co_await deleteRound(this, inputs, *round);
        else if (heat)
            deleted = co_await deleteHeat(this, inputs, *heat);
        else if (social)
            deleted = co_await deleteSocial(this, inputs, *social);
        // Uses only locals, since the row itself may be gone by this point. A deletion that was
        // not carried out leaves the list untold.
        if (deleted && onDeleted)
            onDeleted();
        co_return;
    }
    }
}

// ---- highlight ----

void PlanRow::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    retarget();
    QWidget::enterEvent(event);
}

void PlanRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    retarget();
    QWidget::leaveEvent(event);
}

void PlanRow::retarget()
{
    const double target = highlightLevel(m_state, m_hovered);
    // Reaching the target is not enough to stop here: a running animation may just be passing that
    // level on its way elsewhere and has to be replaced.
    if (target == m_highlight && !m_highlightMotion)
        return;
    ui::AnimationDriver* driver = ui::animationDriverOf(this);
    // Starts from the level now on screen, so a pointer that leaves halfway through the fade-in
    // goes from 0.5 back to 0 without a jump.
    m_highlightFrom = m_highlight;
    // With no driver to run an animation the level changes in one step.
    if (!driver) {
        m_highlight = target;
        update();
        return;
    }
    m_highlightMotion = driver->animate(kHighlightDuration, ui::Easing::easeOutCubic, [this, target](double t) {
        m_highlight = m_highlightFrom + (target - m_highlightFrom) * t;
        update();
    });
}

void PlanRow::paintEvent(QPaintEvent*)
{
    if (m_highlight <= 0)
        return;
    const ui::AppTheme& theme = ui::themeOf(this);
    // From nothing to the faint hover tint, then on to the selected container.
    QColor faint = QColor::fromRgba(theme.colors.onSurface);
    // Needed for the upper half of the range; the lower half sets its own alpha.
    faint.setAlphaF(0.06);
    const QColor strong = QColor::fromRgba(theme.colors.secondaryContainer);
    QColor color = faint;
    // Up to 1 only the alpha grows, so level 0.5 paints at 0.03. Above 1 colour and alpha move
    // together, so 1.5 is half way to the container colour at 0.53. Both branches give 0.06 at
    // exactly 1, which keeps the change from hover to selected smooth.
    if (m_highlight <= 1) {
        color.setAlphaF(0.06 * m_highlight);
    } else {
        const double t = m_highlight - 1;
        const auto mix = [t](double a, double b) { return a + (b - a) * t; };
        color.setRgbF(float(mix(faint.redF(), strong.redF())), float(mix(faint.greenF(), strong.greenF())),
                      float(mix(faint.blueF(), strong.blueF())), float(mix(0.06, 1.0)));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
    painter.fillPath(path, color);
}

} // namespace fc::screens
