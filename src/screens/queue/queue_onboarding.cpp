/*
 * Builds the first-use views of the queue panel and puts them in its guidance and empty-view
 * slots. installQueueOnboarding() makes one host for each slot; a host listens to shared
 * notifiers, asks a rule function what to show, and replaces its single child when the answer
 * changes. GettingStarted serves both hosts, as a card above the timeline and as a full ladder in
 * the empty area, and reports its start and finish to the phase notifier. A view can be replaced
 * during a click on its own button, so old widgets are hidden at once and deleted later.
 */
#include "screens/queue/queue_onboarding.h"

#include "l10n/app_localizations.h"
#include "screens/home/room_parts.h"
#include "screens/queue/queue_drop.h"
#include "screens/queue/queue_header.h"
#include "screens/queue/queue_panel.h"
#include "ui/components/app_empty_state.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/loading/progress_spinner.h"
#include "ui/components/text_block.h"
#include "ui/components/theme_scope.h"
#include "ui/theme/color_tokens.h"
#include "util/detached_task.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace fc::screens {

using l10n::AppLocalizations;

namespace onboarding {

constexpr int kBadge = 26;
constexpr int kColumnMax = 460;

QPushButton* actionButton(const QString& label, char16_t glyph, const char* variant, QWidget* parent)
{
    return room_parts::glyphButton(label, glyph, QString::fromLatin1(variant), false, parent);
}

ui::TextBlock* textBlock(const QString& text, ui::TextStyle style, quint32 color, Qt::Alignment alignment, QWidget* parent)
{
    return new ui::TextBlock(text, style, color, alignment, parent);
}

// The step's number, or a check once it is done, in a 26 px circle.
class StepBadge final : public QWidget {
public:
    StepBadge(int number, bool done, QWidget* parent)
        : QWidget(parent)
        , m_number(number)
        , m_done(done)
    {
        setFixedSize(kBadge, kBadge);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const quint32 fill = m_done ? ui::withOpacity(theme.colors.onSurfaceVariant, 0.2) : theme.colors.surfaceContainerHigh;
        p.setBrush(QColor::fromRgba(fill));
        p.drawEllipse(QRectF(rect()));
        if (m_done) {
            ui::paintIcon(p, QRectF(rect()), ui::icons::kCheck, 16, theme.colors.onSurfaceVariant);
            return;
        }
        QFont font = theme.text.labelLarge.font(ui::textScaleOf(this));
        font.setWeight(QFont::Bold);
        p.setFont(font);
        p.setPen(QColor::fromRgba(theme.colors.onSurface));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
    bool m_done;
};

// A glyph, on a circle in the high surface colour when `circle` (the full ladder's flag), else bare
// (the tip's swipe mark). Not a button.
class GlyphCircle final : public QWidget {
public:
    // The diameter sets the widget's size with or without the circle: the tip's bare 18 px glyph
    // fills its widget, while the ladder's flag is 30 px inside a 64 px circle.
    GlyphCircle(char16_t glyph, int diameter, int glyphSize, bool circle, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_glyphSize(glyphSize)
        , m_circle(circle)
    {
        setFixedSize(diameter, diameter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui::AppTheme& theme = ui::themeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_circle) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(theme.colors.surfaceContainerHigh));
            p.drawEllipse(QRectF(rect()));
        }
        ui::paintIcon(p, QRectF(rect()), m_glyph, m_glyphSize, theme.colors.onSurfaceVariant);
    }

private:
    char16_t m_glyph;
    int m_glyphSize;
    bool m_circle;
};

// A scroll area whose content is centred horizontally (at most `maxWidth` wide, `inset` px at the
// sides) and vertically while it fits, and scrolls when it does not.
QScrollArea* centredScroll(QWidget* content, int maxWidth, int inset, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page takes the viewport's width, and equal stretches above and below the content share
    // the spare height; once the content is taller, they shrink to nothing and the area scrolls.
    // With an inset of 20 in a 480 px viewport the content has 440 px at most, under the 460 cap.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(page);
    rows->setContentsMargins(inset, 0, inset, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    content->setMaximumWidth(maxWidth);
    rows->addWidget(content, 0, Qt::AlignHCenter);
    rows->addStretch(1);
    // The scroll area takes ownership of the page, and with it of the content, which the callers
    // create without a parent.
    scroll->setWidget(page);
    return scroll;
}

// Takes a view out of its place; it goes once the current event is done, since the change may come
// from one of its own buttons.
void retire(QWidget*& view)
{
    if (!view)
        return;
    // Leaving the layout now keeps the old view from sharing space with its successor, which the
    // host adds before the deletion happens.
    if (QWidget* holder = view->parentWidget(); holder && holder->layout())
        holder->layout()->removeWidget(view);
    view->hide();
    view->deleteLater();
    // Clears the caller's own pointer through the reference, so m_shown stays null unless the host
    // sets a new view.
    view = nullptr;
}

} // namespace onboarding

using namespace onboarding;

// ---- GettingStarted ------------------------------------------------------------------------------

GettingStarted::GettingStarted(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, bool asCard, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_actions(std::move(actions))
    , m_asCard(asCard)
{
    setObjectName(asCard ? QStringLiteral("queueStartCard") : QStringLiteral("queueStartLadder"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(0);
    ui::TextStyle titleStyle = asCard ? theme.text.titleSmall : theme.text.titleMedium;
    titleStyle.weight = 700;
    if (asCard) {
        layout->setContentsMargins(14, 10, 6, 12);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(0, 0, 0, 0);
        header->setSpacing(8);
        header->addWidget(textBlock(AppLocalizations::queueStartTitle(), titleStyle, theme.colors.onSurface, Qt::AlignLeft | Qt::AlignVCenter, column), 1);
        auto* hide = new ui::GlyphButton(ui::icons::kClose, AppLocalizations::queueStartHide(), 18, column);
        hide->setObjectName(QStringLiteral("queueStartHide"));
        // The click captures the notifier, not the widget: finish() can lead QueueGuidance to
        // retire this card while the click is still being handled.
        LadderPhaseNotifier* phase = &m_in.phase;
        connect(hide, &QAbstractButton::clicked, this, [phase] { phase->finish(); });
        header->addWidget(hide, 0, Qt::AlignVCenter);
        layout->addLayout(header);
        layout->addSpacing(4);
    } else {
        layout->setContentsMargins(0, 20, 0, 20);
        layout->addWidget(new GlyphCircle(ui::icons::kFlag, 64, 30, true, column), 0, Qt::AlignHCenter);
        layout->addSpacing(14);
        layout->addWidget(textBlock(AppLocalizations::queueStartTitle(), titleStyle, theme.colors.onSurface, Qt::AlignHCenter, column));
        layout->addSpacing(16);
    }
    // Step rows live in a widget of their own, so rebuild() can empty this layout without touching
    // the title or the hide button.
    m_steps = new QWidget(column);
    m_stepsLayout = new QVBoxLayout(m_steps);
    m_stepsLayout->setContentsMargins(asCard ? 0 : 0, 0, asCard ? 8 : 0, 0);
    m_stepsLayout->setSpacing(0);
    layout->addWidget(m_steps);

    // The card takes its own height inside QueueGuidance, while the ladder fills the empty area
    // and has to scroll when the window is low.
    if (asCard) {
        outer->addWidget(column);
    } else {
        outer->addWidget(centredScroll(column, kColumnMax, 20, this));
        column->setObjectName(QStringLiteral("queueStartColumn"));
    }

    // planLadder() draws on all three holders, so a change in any of them may change the steps;
    // the direct call then fills the rows for the first time.
    connect(&m_in.library, &StateHolder::changed, this, &GettingStarted::rebuild);
    connect(&m_in.room, &StateHolder::changed, this, &GettingStarted::rebuild);
    connect(&m_in.uploads, &StateHolder::changed, this, &GettingStarted::rebuild);
    rebuild();
}

// Plans the ladder afresh and replaces the rows only when the plan differs from the shown one. A
// room update that leaves the steps alone then costs just a comparison and keeps the buttons in
// place.
void GettingStarted::rebuild()
{
    const protocol::Room* room = m_in.room.value().get();
    const UploadQueueState& uploads = m_in.uploads.value();
    const LadderPlan plan = planLadder({.hasMusic = libraryHasMusic(m_in.library.value().get()),
                                        .queued = room && !room->queue().empty(),
                                        .playing = room && room->playing(),
                                        .uploadsRemaining = uploads.remaining(),
                                        .uploadError = uploads.lastError,
                                        .asCard = m_asCard});
    // m_built lets the first call through even when the plan equals the initial m_plan; without it
    // the first rows, or the finish, could be skipped.
    if (m_built && plan == m_plan)
        return;
    m_built = true;
    m_plan = plan;
    // The old rows go once the current event is done: the change may come from one of their buttons.
    while (QLayoutItem* item = m_stepsLayout->takeAt(0)) {
        // Spacing items have no widget. Deleting a layout item does not delete its widget, so the
        // row is scheduled for deletion separately.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    if (plan.finishes) {
        // Nothing more to show: the first class is under way.
        m_hiddenToFinish = true;
        setVisible(false);
        finishAfterFrame();
        return;
    }
    // Shows the ladder again only if it hid itself here. An unconditional setVisible(true) would
    // also override a hide made from outside.
    if (m_hiddenToFinish) {
        m_hiddenToFinish = false;
        setVisible(true);
    }
    for (const LadderStep& step : plan.steps) {
        m_stepsLayout->addWidget(makeStep(step, m_steps));
        if (!step.last)
            m_stepsLayout->addSpacing(m_asCard ? 8 : 12);
    }
    updateGeometry();
    update();
}

// Posts the finish instead of calling it directly, since rebuild() also runs in the constructor.
// QueueGuidance::sync() would then still be waiting for the new card, and a phase change could
// enter sync() again before m_shown is set.
void GettingStarted::finishAfterFrame()
{
    if (m_finishScheduled)
        return;
    m_finishScheduled = true;
    QPointer<GettingStarted> self(this);
    // With this widget as context, Qt drops the queued call if the widget is deleted before it
    // runs.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->m_in.phase.finish();
        },
        Qt::QueuedConnection);
}

// Posts the start once, so that it runs after the first show event has been handled. start() may
// change the phase, which the host listens to, so calling it here could replace the widget during
// its own show.
void GettingStarted::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_startScheduled)
        return;
    m_startScheduled = true;
    QPointer<GettingStarted> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->isVisible())
                self->m_in.phase.start();
        },
        Qt::QueuedConnection);
}

void GettingStarted::paintEvent(QPaintEvent*)
{
    if (!m_asCard)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ui::themeOf(this).colors.surfaceContainerLow));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// Builds one row: the badge on the left, then title, optional description and optional action
// below each other. The row is not updated later, since rebuild() replaces it when the plan
// changes, so the step's values go straight into the widgets.
QWidget* GettingStarted::makeStep(const LadderStep& step, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("queueStartStep%1").arg(step.number));
    // The number is part of the name because the badge merely paints it; step 2 reads as "2. "
    // followed by its title.
    row->setAccessibleName(QStringLiteral("%1. %2").arg(step.number).arg(step.title));
    row->setAccessibleDescription(step.done      ? AppLocalizations::queueStartStepDone()
                                  : step.current ? AppLocalizations::queueStartStepCurrent()
                                                 : QString());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new StepBadge(step.number, step.done, row), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(0);
    auto* title = new QLabel(step.title, row);
    title->setObjectName(QStringLiteral("queueStartStepTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    QFont font = theme.text.bodyLarge.font(ui::textScaleOf(this));
    font.setWeight(QFont::DemiBold);
    font.setStrikeOut(step.done);
    title->setFont(font);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(step.done ? theme.colors.onSurfaceVariant : theme.colors.onSurface));
    title->setPalette(palette);
    text->addWidget(title);
    if (step.description) {
        text->addSpacing(2);
        auto* body = textBlock(*step.description, theme.text.bodySmall, theme.colors.onSurfaceVariant, Qt::AlignLeft, row);
        body->setObjectName(QStringLiteral("queueStartStepBody"));
        text->addWidget(body);
    }
    // makeAction() returns null for a step without an action, and the 10 px gap is then left out
    // too.
    if (QWidget* action = makeAction(step, row)) {
        text->addSpacing(10);
        text->addWidget(action, 0, Qt::AlignLeft);
    }
    line->addLayout(text, 1);
    return row;
}

// Builds the widget for the step's action, or returns null for none. The uploading form has a
// spinner and the progress text but no button, so the row offers no second upload while one runs.
QWidget* GettingStarted::makeAction(const LadderStep& step, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(this);
    switch (step.action) {
    case LadderStep::Action::none:
        return nullptr;
    case LadderStep::Action::upload: {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        if (step.errorText) {
            auto* error = textBlock(*step.errorText, theme.text.bodySmall, theme.colors.error, Qt::AlignLeft, box);
            error->setObjectName(QStringLiteral("queueStartUploadError"));
            column->addWidget(error);
        }
        QPushButton* upload = actionButton(AppLocalizations::queueStartUpload(), ui::icons::kUpload, "tonal", box);
        // The slot keeps its own copy of the callback, so it does not depend on m_actions if the
        // click leads to this row being replaced; box as context ends the connection with the row.
        std::function<void()> onUpload = m_actions.onUpload;
        connect(upload, &QPushButton::clicked, box, [onUpload] {
            if (onUpload)
                onUpload();
        });
        column->addWidget(upload, 0, Qt::AlignLeft);
        return box;
    }
    case LadderStep::Action::uploading: {
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("queueStartUploading"));
        box->setAccessibleName(step.progressText);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new ui::ProgressSpinner(16, box), 0, Qt::AlignVCenter);
        auto* label = new QLabel(step.progressText, box);
        label->setObjectName(QStringLiteral("queueStartUploadingText"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(theme.text.bodyMedium.font(ui::textScaleOf(this)));
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(theme.colors.onSurfaceVariant));
        label->setPalette(palette);
        line->addWidget(label, 0, Qt::AlignVCenter);
        return box;
    }
    case LadderStep::Action::openMusic: {
        QPushButton* open = actionButton(AppLocalizations::openMusic(), ui::icons::kLibraryMusic, "tonal", parent);
        std::function<void()> openMusic = m_in.openMusic;
        connect(open, &QPushButton::clicked, open, [openMusic] {
            if (openMusic)
                openMusic();
        });
        return open;
    }
    }
    return nullptr;
}

// ---- QueueGestureTip -----------------------------------------------------------------------------

QueueGestureTip::QueueGestureTip(QueueGestureTipDismissedNotifier& dismissed, bool hasMouse, QWidget* parent)
    : QWidget(parent)
    , m_dismissed(dismissed)
    , m_hasMouse(hasMouse)
{
    setObjectName(QStringLiteral("queueGestureTip"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(12, 4, 4, 4);
    line->setSpacing(0);
    line->addWidget(new GlyphCircle(ui::icons::kSwipe, 18, 18, false, this), 0, Qt::AlignVCenter);
    line->addSpacing(10);
    // Fixed texts only, escaped all the same: the bold words are the one bit of markup.
    const auto bold = [](const QString& text) { return QStringLiteral("<b>%1</b>").arg(text.toHtmlEscaped()); };
    // The four texts join into one paragraph, the first and third in bold; each piece is escaped
    // before its tags are added, so a translated "&" or "<" shows as itself.
    auto* label = new QLabel(bold(AppLocalizations::queueTipSwipe()) + AppLocalizations::queueTipSwipeRest().toHtmlEscaped()
                                 + bold(AppLocalizations::queueTipHold()) + AppLocalizations::queueTipHoldRest().toHtmlEscaped(),
                             this);
    label->setObjectName(QStringLiteral("queueGestureTipText"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(theme.text.bodySmall.font(ui::textScaleOf(this)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(theme.colors.onSurfaceVariant));
    label->setPalette(palette);
    // Joined again without escaping or tags, so that a screen reader gets plain words.
    setAccessibleName(AppLocalizations::queueTipSwipe() + AppLocalizations::queueTipSwipeRest() + AppLocalizations::queueTipHold()
                      + AppLocalizations::queueTipHoldRest());
    line->addWidget(label, 1, Qt::AlignVCenter);
    auto* gotIt = new ui::GlyphButton(ui::icons::kClose, AppLocalizations::queueTipGotIt(), 18, this);
    gotIt->setObjectName(QStringLiteral("queueGestureTipGotIt"));
    QueueGestureTipDismissedNotifier* flag = &m_dismissed;
    connect(gotIt, &QAbstractButton::clicked, this, [flag] { flag->dismiss(); });
    line->addWidget(gotIt, 0, Qt::AlignVCenter);
    connect(&m_dismissed, &StateHolder::changed, this, [this] { setVisible(shows()); });
    setVisible(shows());
}

// m_hasMouse is the answer passed in at construction, so while the tip exists it is a change of
// the dismissed flag that turns the result; with a mouse the tip stays hidden either way.
bool QueueGestureTip::shows() const { return !m_dismissed.value() && !m_hasMouse; }

void QueueGestureTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(ui::themeOf(this).colors.surfaceContainerLow));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// ---- QueueGuidance -------------------------------------------------------------------------------

QueueGuidance::QueueGuidance(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, std::function<bool()> hasMouse,
                             QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_actions(std::move(actions))
    , m_hasMouse(std::move(hasMouse))
{
    setObjectName(QStringLiteral("queueGuidance"));
    auto* layout = new QVBoxLayout(this);
    // The card or the tip keeps a little air above the timeline.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    // Phase and dismissal are the triggers. Connecting a mouse does not call sync(), so its effect
    // waits for the next change of either.
    connect(&m_in.phase, &StateHolder::changed, this, &QueueGuidance::sync);
    connect(&m_in.tipDismissed, &StateHolder::changed, this, &QueueGuidance::sync);
    sync();
}

void QueueGuidance::sync()
{
    // A mouse counts when it is connected as the tip would be built.
    const bool mouse = m_hasMouse && m_hasMouse();
    const GuidanceContent next = guidanceContent(m_in.phase.value(), m_in.tipDismissed.value(), mouse);
    // m_synced lets the first call through, so that the widget is also hidden when the first
    // answer already equals m_content's initial value.
    if (m_synced && next == m_content)
        return;
    m_synced = true;
    m_content = next;
    retire(m_shown);
    switch (next) {
    case GuidanceContent::nothing:
        break;
    case GuidanceContent::ladderCard:
        m_shown = new GettingStarted(m_in, m_actions, true, this);
        break;
    case GuidanceContent::gestureTip:
        m_shown = new QueueGestureTip(m_in.tipDismissed, mouse, this);
        break;
    }
    if (m_shown)
        layout()->addWidget(m_shown);
    // With nothing to show the whole widget hides, so its 8 px bottom margin takes no space above
    // the timeline either.
    setVisible(m_shown != nullptr);
    updateGeometry();
}

// ---- QueueEmpty ----------------------------------------------------------------------------------

QueueEmpty::QueueEmpty(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, QWidget* parent)
    : QWidget(parent)
{
    // The callbacks are copied into the click slots and the two factories are called once, here,
    // so neither inputs nor actions is kept as a member.
    setObjectName(QStringLiteral("queueEmpty"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("queueEmptyColumn"));
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    QPushButton* openMusic = actionButton(AppLocalizations::openMusic(), ui::icons::kLibraryMusic, "tonal", m_column);
    QPushButton* playFiles = actionButton(AppLocalizations::queuePlayFilesWithoutSaving(), ui::icons::kAudioFile, "outlined", m_column);
    QPushButton* addBreak = actionButton(AppLocalizations::queueEmptyAddBreak(), ui::icons::kTimer, "outlined", m_column);
    // Wraps a callback for clicked(): the copy lives in the slot, the checked flag is dropped, and
    // an unset callback does nothing.
    const auto call = [](std::function<void()> action) {
        return [action = std::move(action)] {
            if (action)
                action();
        };
    };
    connect(openMusic, &QPushButton::clicked, this, call(inputs.openMusic));
    connect(playFiles, &QPushButton::clicked, this, call(actions.onPickFiles));
    connect(addBreak, &QPushButton::clicked, this, call(actions.onAddBreak));
    auto* empty = new ui::AppEmptyState({.icon = ui::icons::kQueueMusic,
                                         .title = AppLocalizations::queueEmptyTitle(),
                                         .message = AppLocalizations::queueEmptyMessage(),
                                         .actions = {openMusic, playFiles, addBreak},
                                         .size = ui::AppEmptyStateSize::regular,
                                         .maxWidth = 420},
                                        m_column);
    empty->setObjectName(QStringLiteral("queueEmptyState"));
    // The column scrolls as a whole, so the panel never scrolls on its own.
    m_empty = empty;
    empty->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    empty->installEventFilter(this);
    column->addWidget(empty);
    if (inputs.danceChips) {
        if (QWidget* chips = inputs.danceChips(m_column))
            column->addWidget(chips);
    }
    if (inputs.joinPoster) {
        // The gap is a widget rather than layout spacing so that placePoster() can hide it
        // together with the poster.
        m_posterGap = new QWidget(m_column);
        m_posterGap->setFixedHeight(24);
        column->addWidget(m_posterGap);
        m_poster = inputs.joinPoster(m_column);
        if (m_poster)
            column->addWidget(m_poster, 0, Qt::AlignHCenter);
    }
    outer->addWidget(centredScroll(m_column, kColumnMax, 8, this));
    placePoster();
}

// Uses this widget's own height, not the column's. Showing or hiding the poster changes the column
// inside the scroll area but not this height, so the answer cannot flip back and forth.
bool QueueEmpty::showsJoinPoster() const
{
    return m_poster && emptyQueueShowsJoinPoster(ui::AppLayout::of(this).windowClass, height());
}

void QueueEmpty::placePoster()
{
    if (!m_poster)
        return;
    const bool shows = showsJoinPoster();
    m_poster->setVisible(shows);
    m_posterGap->setVisible(shows);
}

// Follows the empty state's width: when it is resized, its content's height at that width becomes
// its minimum height, which leaves the scrolling to the outer area. A narrower width can wrap text
// onto more lines and so raise the minimum.
bool QueueEmpty::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_empty && event->type() == QEvent::Resize) {
        // The column scrolls as a whole: the panel takes its full height at its width.
        const QWidget* content = m_empty->widget();
        // -1 stands for no usable height and leaves the minimum as it is, when there is no content
        // or its height does not depend on its width.
        const int height = content && content->hasHeightForWidth() ? content->heightForWidth(m_empty->width()) : -1;
        // Setting the minimum may resize the panel and bring the filter here again; the comparison
        // ends that round.
        if (height > 0 && m_empty->minimumHeight() != height)
            m_empty->setMinimumHeight(height);
    }
    return QWidget::eventFilter(watched, event);
}

void QueueEmpty::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePoster();
}

// The poster also depends on the window class, which may have changed while the widget was hidden,
// so it is placed again on show.
void QueueEmpty::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placePoster();
}

// ---- QueueEmptyArea ------------------------------------------------------------------------------

QueueEmptyArea::QueueEmptyArea(QueueOnboardingInputs& inputs, QueueOnboardingActions actions, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("queueEmptyArea"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // ladderShows() is given the phase and the library, and the queue comes from the room, so
    // these three can change the answer.
    connect(&m_in.phase, &StateHolder::changed, this, &QueueEmptyArea::sync);
    connect(&m_in.library, &StateHolder::changed, this, &QueueEmptyArea::sync);
    connect(&m_in.room, &StateHolder::changed, this, &QueueEmptyArea::sync);
    sync();
}

void QueueEmptyArea::sync()
{
    const protocol::Room* room = m_in.room.value().get();
    const bool hasEntries = room && !room->queue().empty();
    // Only an empty queue builds a view here: a full ladder kept behind the list could finish the
    // ladder when the room starts playing.
    const QueueAreaContent next = queueAreaContent(hasEntries, ladderShows(m_in.phase.value(), m_in.library.value().get()));
    // Equal content keeps the present view, so room updates do not rebuild it; GettingStarted
    // follows its steps by itself.
    if (next == m_content)
        return;
    m_content = next;
    retire(m_shown);
    if (next == QueueAreaContent::ladder)
        m_shown = new GettingStarted(m_in, m_actions, false, this);
    else if (next == QueueAreaContent::emptyQueue)
        m_shown = new QueueEmpty(m_in, m_actions, this);
    // Any other answer leaves m_shown null and the area blank. The layout shows a view added to a
    // visible parent on a later pass of the event loop, unless it was hidden explicitly, as a
    // ladder that finishes at once is.
    if (m_shown)
        layout()->addWidget(m_shown);
}

// ---- installing ----------------------------------------------------------------------------------

void installQueueOnboarding(QueuePanel& panel, QueueOnboardingInputs& inputs)
{
    // The actions are copied into the views and outlive this call, so they hold the panel weakly;
    // once it is gone they do nothing.
    QPointer<QueuePanel> guard(&panel);
    QueueOnboardingActions actions{
        .onUpload =
            [guard] {
                if (guard)
                    startDetached(guard->fileDrops().pickFilesIntoLibrary(), QStringLiteral("upload songs"));
            },
        .onPickFiles =
            [guard] {
                if (guard)
                    startDetached(guard->fileDrops().pickFilesAndUpload(), QStringLiteral("play files"));
            },
        .onAddBreak =
            [guard] {
                if (guard)
                    startDetached(addBreakNext(guard), QStringLiteral("add break"));
            },
    };
    // Made inside their slots, so that they build with the theme and text scale of the window.
    std::function<bool()> hasMouse = panel.services().hasHoverPointer;
    // Both hosts take the same inputs by reference and a copy of the actions each. The notifiers
    // behind the inputs have to outlive the views, whose click slots hold plain pointers to them.
    panel.setSlotContent(QueuePanelSlot::guidance,
                         new QueueGuidance(inputs, actions, std::move(hasMouse), panel.slot(QueuePanelSlot::guidance)));
    panel.setSlotContent(QueuePanelSlot::emptyView, new QueueEmptyArea(inputs, actions, panel.slot(QueuePanelSlot::emptyView)));
}

} // namespace fc::screens
