/*
 * Builds the bodies of three settings sheets and the coroutines that open them. The dance sheet
 * passes every user action through a pure reducer, stores the resulting state, redraws from it,
 * then tells the opening row and queues a server change if the step carries one. The two round
 * sheets just edit a local state, which is read once when the shared save sheet asks for something
 * to send. In all three, the state member is the single source of truth and sync() copies it into
 * the controls, so a state change must be followed by sync().
 */
#include "screens/plans/rounds_dialogs.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/flow/plan_break_section.h"
#include "screens/plans/flow/plan_save_sheet.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/round_rules.h"
#include "screens/plans/rounds_controls.h"
#include "screens/queue/settings/queue_settings_rules.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/components/app_pill.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/elided_label.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/plan/plan_controls.h"
#include "util/detached_task.h"
#include "util/library/bidi.h"
#include "util/queue_durations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <deque>
#include <exception>
#include <cmath>

namespace fc::screens {

using protocol::Ptr;
using protocol::RoundSlot;
using protocol::RoundTemplate;
using protocol::SpacerMode;
using L = l10n::AppLocalizations;
using RT = l10n::RoundTexts;

// ---- the widgets ----

namespace {

// The object name goes through fromLatin1, so it has to stay plain ASCII. The accessible name
// repeats the visible label.
QPushButton* sheetButton(const QString& label, std::optional<char16_t> icon, const QString& variant, const char* name, QWidget* parent)
{
    QPushButton* button = room_parts::glyphButton(label, icon, variant, false, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(label);
    return button;
}

ui::PlanSlider* slider(Scheduler& scheduler, const char* name, QWidget* parent)
{
    auto* made = new ui::PlanSlider(scheduler, {}, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

ui::PlanToggleRow* toggleRow(const char* name, QWidget* parent)
{
    auto* made = new ui::PlanToggleRow({}, parent);
    made->setObjectName(QString::fromLatin1(name));
    return made;
}

// Hands back two things: the widget as the result and its layout through the reference, which
// overwrites whatever pointer the caller passed. The widget owns the layout. Hiding the widget
// hides all the controls added to it at once.
QWidget* section(QWidget* parent, QVBoxLayout*& layout)
{
    auto* widget = new QWidget(parent);
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}

} // namespace

// The dance sheet's sends for one dance, in the order of the user's actions: each waits for the one
// before it, so the server applies them in that order; the controls never wait. It outlives the
// sheet, so changes made just before "Done" still go out.
class SlotSendQueue {
public:
    // Fixed when the queue is made. The ids are copies, so sending needs neither the sheet nor its
    // records. The view is the widget that opened the sheet, held weakly because it may be
    // destroyed while a change is still waiting.
    struct Context {
        std::shared_ptr<RoundsApi> api;
        QString roundId;
        QString slotId;
        QPointer<QWidget> view;
        std::function<void()> onFailed;
    };

    // Static, and given the shared pointer, so that drain() can hold its own share of the queue.
    // If a drain is already running, the change is just appended and that loop picks it up, which
    // keeps a single request in flight.
    static void send(const std::shared_ptr<SlotSendQueue>& queue, RoundSlotChanges changes)
    {
        queue->m_pending.push_back(std::move(changes));
        if (!queue->m_running) {
            // Set before drain() is called, because a QCoro task runs at once up to its first
            // suspension. If it finished without suspending, it would already have cleared the
            // flag, and setting it afterwards would leave the queue marked busy for good.
            queue->m_running = true;
            startDetached(drain(queue), QStringLiteral("dance settings"));
        }
    }

    explicit SlotSendQueue(Context context)
        : m_context(std::move(context))
    {
    }

private:
    // The pointer is taken by value so that the coroutine frame owns a share. The queue then lives
    // until the last change is handled, even when the sheet's own pointer is gone.
    static QCoro::Task<> drain(std::shared_ptr<SlotSendQueue> queue)
    {
        // The deque is checked again after each request, so changes added during the wait are sent
        // by the same loop. For example, if B and C arrive while A is in flight, the loop sends B
        // next and then C.
        while (!queue->m_pending.empty()) {
            RoundSlotChanges changes = std::move(queue->m_pending.front());
            queue->m_pending.pop_front();
            // Keeps the error past the catch block, so that it is handled after the handler has
            // ended. A failed change is reported and not retried, and the loop goes on with the
            // next one.
            std::exception_ptr failure;
            try {
                const QString roundId = queue->m_context.roundId;
                const QString slotId = queue->m_context.slotId;
                co_await queue->m_context.api->updateSlot(roundId, slotId, std::move(changes));
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                // The view pointer reads as null once that widget is destroyed. The callback after
                // it is optional and is tested before the call.
                showPlanFailure(queue->m_context.view, L::roundDanceUpdateFailed(humanizeError(failure)));
                if (queue->m_context.onFailed)
                    queue->m_context.onFailed();
            }
        }
        // Nothing suspends between the last check for an empty deque and this reset, so a send
        // from the same thread cannot fall between them and be left without a drain.
        queue->m_running = false;
    }

    Context m_context;
    // Changes not yet started; the one in flight has already been taken out.
    std::deque<RoundSlotChanges> m_pending;
    // True from the moment a drain is started until it finds the deque empty.
    bool m_running = false;
};

// ---- SlotSettingsSheet ----

SlotSettingsSheet::SlotSettingsSheet(RoundDanceInputs inputs, protocol::Ptr<RoundTemplate> round, protocol::Ptr<RoundSlot> slot,
                                     SlotSettingsState state, SlotSheetOpener opener, QPointer<QWidget> view, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_round(std::move(round))
    , m_slot(std::move(slot))
    , m_state(std::move(state))
    , m_opener(std::move(opener))
    , m_view(std::move(view))
{
    // The controls are created here mostly without values, and the sync() at the end fills them
    // in.
    setObjectName(QStringLiteral("slotSettingsSheet"));
    Scheduler& scheduler = m_inputs.plan.scheduler;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(8);

    layout->addWidget(sheetHeading(RT::songsHeading(), this));
    // The state must carry a source, since it is dereferenced here and again in every sync(). The
    // local pointer holds on to the library while describeSource reads it through a raw pointer.
    const protocol::Ptr<protocol::Library> library = m_inputs.plan.library.value();
    m_chip = new SourceChip(describeSource(library.get(), m_inputs.plan.playlists.list(), *m_state.source),
                            [this] { startDetached(pickSource(), QStringLiteral("dance songs")); }, this);
    layout->addWidget(m_chip);
    layout->addWidget(new ui::PlanSectionDivider(this));

    m_custom = toggleRow("slotCustomPlayTime", this);
    layout->addWidget(m_custom);
    QVBoxLayout* custom = nullptr;
    // Groups the fade mode, both sliders and the natural end line, so that the custom play time
    // toggle can show or hide them together.
    m_customSection = section(this, custom);
    // The choice control carries plain ints, so the enum is cast to int here and back in the
    // handler below. With the present enum order, timed travels as 0 and fullSong as 1.
    m_fadeMode = new ui::AppSegmentedChoice({{RT::fadeOut(), int(SlotFadeMode::timed), roundIcons::kGradient},
                                             {RT::fullSong(), int(SlotFadeMode::fullSong), roundIcons::kMusicNote}},
                                            int(m_state.fadeMode), m_customSection);
    m_fadeMode->setObjectName(QStringLiteral("slotFadeMode"));
    m_fadeMode->setAccessibleName(RT::fadeMode());
    connect(m_fadeMode, &ui::AppSegmentedChoice::chosen, this,
            [this](const QVariant& value) { apply(slotAction::FadeModeChosen{SlotFadeMode(value.toInt())}); });
    custom->addWidget(m_fadeMode);
    m_playFor = slider(scheduler, "slotPlayFor", m_customSection);
    m_fade = slider(scheduler, "slotFade", m_customSection);
    m_naturalEnd = sheetNote(RT::naturalEnd(), m_customSection);
    m_naturalEnd->setObjectName(QStringLiteral("slotNaturalEnd"));
    custom->addWidget(m_playFor);
    custom->addWidget(m_fade);
    custom->addWidget(m_naturalEnd);
    layout->addWidget(m_customSection);
    // A child of the sheet, not of the custom section, so the hint can still be shown while custom
    // play time is off.
    m_playHint = sheetNote(QString(), this);
    m_playHint->setObjectName(QStringLiteral("slotPlayTimeHint"));
    layout->addWidget(m_playHint);
    layout->addWidget(new ui::PlanSectionDivider(this));

    m_break = slider(scheduler, "slotBreakAfter", this);
    layout->addWidget(m_break);
    m_breakHint = sheetNote(QString(), this);
    m_breakHint->setObjectName(QStringLiteral("slotBreakHint"));
    layout->addWidget(m_breakHint);
    m_useDefault = sheetButton(RT::useRoundDefault(), roundIcons::kReset, QStringLiteral("text"), "slotUseRoundDefault", this);
    connect(m_useDefault, &QAbstractButton::clicked, this, [this] { apply(slotAction::UseRoundDefault{}); });
    layout->addWidget(m_useDefault, 0, Qt::AlignLeft);
    layout->addWidget(new ui::PlanSectionDivider(this));

    m_tempo = toggleRow("slotTargetTempo", this);
    layout->addWidget(m_tempo);
    m_bpm = slider(scheduler, "slotTargetBpm", this);
    layout->addWidget(m_bpm);
    m_tempoHint = sheetNote(QString(), this);
    m_tempoHint->setObjectName(QStringLiteral("slotTempoHint"));
    layout->addWidget(m_tempoHint);
    layout->addStretch(1);
    // Must come last, because sync() touches every control created above.
    sync();
}

// The one way in for user actions. The state is stored before sync(), which reads it, and the row
// is told before the change is queued, so neither redraw waits for the network. The step is a
// local copy, so its report and change stay valid whatever the callbacks do.
void SlotSettingsSheet::apply(const SlotSettingsAction& action)
{
    const SlotSettingsStep step = reduceSlotSettings(*m_round, m_state, action);
    m_state = step.state;
    sync();
    if (step.report && m_opener.onChanged)
        m_opener.onChanged(*step.report);
    if (step.send)
        send(*step.send);
}

void SlotSettingsSheet::send(RoundSlotChanges changes)
{
    // Without a service the change is dropped, while the sheet keeps showing the value the user
    // chose.
    const std::shared_ptr<RoundsApi> api = m_inputs.plan.roundsApi.value();
    if (!api)
        return;
    if (!m_sends)
        m_sends = std::make_shared<SlotSendQueue>(SlotSendQueue::Context{
            api, QString::fromStdString(m_round->id()), QString::fromStdString(m_slot->id()), m_view, m_opener.onSendFailed});
    // The queue gets a reference to the shared pointer and takes its own share when it starts
    // draining, so this member can go away with the sheet.
    SlotSendQueue::send(m_sends, std::move(changes));
}

QCoro::Task<> SlotSettingsSheet::pickSource()
{
    // The sheet may be destroyed while the picker is open. After the wait, this must not be used
    // until the guard has been tested, which is why apply() is called through the guard. A null
    // result leaves the source as it was.
    const QPointer<SlotSettingsSheet> guard(this);
    const protocol::Ptr<protocol::RoundSlotSource> current = m_state.source;
    const protocol::Ptr<protocol::RoundSlotSource> picked = co_await showSourcePicker(this, m_inputs.picker, current);
    if (guard && picked)
        guard->apply(slotAction::SourcePicked{picked});
}

// Redraws everything from m_state and the texts derived from it. Values are not read back from the
// controls, so if the reducer adjusts or refuses an input, the control shows the result.
void SlotSettingsSheet::sync()
{
    const SlotSettingsTexts texts = slotSettingsTexts(*m_round, m_state);
    const protocol::Ptr<protocol::Library> library = m_inputs.plan.library.value();
    m_chip->setDescription(describeSource(library.get(), m_inputs.plan.playlists.list(), *m_state.source));

    m_custom->setConfig({.icon = roundIcons::kTimer, .label = RT::customPlayTime(), .value = m_state.customPlayTime,
                         .onChanged = [this](bool on) { apply(slotAction::CustomPlayTime{on}); }});
    m_customSection->setVisible(m_state.customPlayTime);
    m_fadeMode->setSelected(int(m_state.fadeMode));
    // Timed and full song exclude each other: either both sliders show or the natural end line
    // does. When the section around them is hidden, none of them appear, whatever is set here.
    const bool timed = m_state.fadeMode == SlotFadeMode::timed;
    m_playFor->setVisible(timed);
    m_fade->setVisible(timed);
    m_naturalEnd->setVisible(!timed);
    // The state is in milliseconds and the slider in seconds, so 90000 shows as 90. A move and its
    // end send the same action, differing in the end flag that the reducer receives.
    m_playFor->setConfig({.icon = roundIcons::kTimer, .label = RT::playForLabel(), .valueText = texts.playForValue,
                          .value = double(m_state.playForMs) / 1000.0, .min = 15, .max = 1200, .divisions = 240,
                          .onChanged = [this](double v) { apply(slotAction::PlayFor{v}); },
                          .onChangeEnd = [this](double v) { apply(slotAction::PlayFor{v, true}); }, .step = 5});
    // From 0.5 to 30 is 29.5 seconds, which 59 divisions split into steps of exactly 0.5, matching
    // the button step. The range starts at 0.5 here, while the round's own fade slider starts at
    // 0.
    m_fade->setConfig({.icon = roundIcons::kGradient, .label = RT::fadeDuration(), .valueText = texts.fadeValue,
                       .value = double(m_state.fadeMs) / 1000.0, .min = 0.5, .max = 30, .divisions = 59,
                       .onChanged = [this](double v) { apply(slotAction::FadeDuration{v}); },
                       .onChangeEnd = [this](double v) { apply(slotAction::FadeDuration{v, true}); }, .step = 0.5});
    // An absent hint hides the label and also clears its text, so no old wording stays behind in
    // the hidden label.
    m_playHint->setVisible(texts.playTimeHint.has_value());
    m_playHint->setText(texts.playTimeHint.value_or(QString()));

    // 300 seconds in 60 divisions gives 5 second steps, and 0 is an allowed value.
    m_break->setConfig({.icon = roundIcons::kPause, .label = RT::breakAfter(), .valueText = texts.breakValue,
                        .value = double(m_state.breakAfterMs) / 1000.0, .min = 0, .max = 300, .divisions = 60,
                        .onChanged = [this](double v) { apply(slotAction::BreakAfter{v}); },
                        .onChangeEnd = [this](double v) { apply(slotAction::BreakAfter{v, true}); }, .step = 5});
    m_breakHint->setText(texts.breakHint);
    // The button is offered only while the break is above 0.
    m_useDefault->setVisible(m_state.breakAfterMs > 0);

    m_tempo->setConfig({.icon = roundIcons::kSpeed, .label = RT::targetTempo(), .value = m_state.targetTempo,
                        .onChanged = [this](bool on) { apply(slotAction::TargetTempo{on}); }});
    m_bpm->setVisible(m_state.targetTempo);
    // The span from 50 to 220 is 170, so each division is exactly one BPM. The value is used as it
    // is, with no conversion.
    m_bpm->setConfig({.icon = roundIcons::kSpeed, .label = RT::targetBpm(), .valueText = texts.bpmValue, .value = m_state.targetBpm,
                      .min = 50, .max = 220, .divisions = 170, .onChanged = [this](double v) { apply(slotAction::TargetBpm{v}); },
                      .onChangeEnd = [this](double v) { apply(slotAction::TargetBpm{v, true}); }, .step = 1});
    m_tempoHint->setText(texts.tempoHint);
}

QCoro::Task<> showSlotSettingsSheet(QWidget* view, RoundDanceInputs inputs, std::int64_t breakAfterMs,
                                    std::optional<std::int64_t> playOverrideMs, SlotSheetOpener opener,
                                    protocol::Ptr<RoundTemplate> round, protocol::Ptr<RoundSlot> slot)
{
    // With either record missing, the task completes at once and no sheet opens.
    if (!round || !slot)
        co_return;
    const QPointer<QWidget> guard(view);
    // Captures copies, so the builder depends on nothing in this coroutine's frame. The starting
    // state is worked out when the sheet is built.
    std::function<QWidget*(ui::SheetRoute&)> build = [=](ui::SheetRoute& route) -> QWidget* {
        auto* body = new SlotSettingsSheet(inputs, round, slot, SlotSettingsState::open(*round, *slot, breakAfterMs, playOverrideMs),
                                           opener, guard, &route);
        auto* done = sheetButton(RT::done(), std::nullopt, QString(), "slotSettingsDone", &route);
        // The route is captured by reference. This is sound because the route is also the
        // connection's context object: Qt drops the connection when the route is destroyed. The
        // button merely closes the sheet, since changes were queued as they were made.
        QObject::connect(done, &QAbstractButton::clicked, &route, [&route] { route.close(QVariant(true)); });
        auto* frame = new ui::AppSheetFrame(RT::danceSettings(), QString::fromStdString(slot->label()), roundIcons::kTune, body, {done}, &route);
        frame->setObjectName(QStringLiteral("slotSettingsSheetFrame"));
        return frame;
    };
    co_await ui::showAppSheetValue(view, std::move(build));
}

// ---- RoundPlayTimeSheet ----

RoundPlayTimeSheet::RoundPlayTimeSheet(Scheduler& scheduler, RoundPlayTimeState state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    // Nothing is sent from this widget. Edits stay in m_state until the save sheet reads them
    // through state().
    setObjectName(QStringLiteral("roundPlayTimeSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(sheetNote(RT::roundPlayTimeExplanation(), this));
    m_toggle = toggleRow("roundPlayTimeToggle", this);
    layout->addWidget(m_toggle);
    m_playFor = slider(scheduler, "roundPlayFor", this);
    m_fade = slider(scheduler, "roundFade", this);
    layout->addWidget(m_playFor);
    layout->addWidget(m_fade);
    layout->addStretch(1);
    sync();
}

void RoundPlayTimeSheet::sync()
{
    // Turning the toggle off changes just the flag. The play time and fade stay in the state, so
    // turning it on again brings back the same values.
    m_toggle->setConfig({.icon = roundIcons::kTimer, .label = RT::setRoundPlayTime(), .value = m_state.set, .onChanged = [this](bool on) {
                             m_state.set = on;
                             sync();
                         }});
    m_playFor->setVisible(m_state.set);
    m_fade->setVisible(m_state.set);
    // One handler serves both the move and the end of a move, because each merely updates local
    // state. The dance sheet has to tell them apart, as its actions can lead to a request.
    const auto setPlayFor = [this](double v) {
        m_state.playForMs = secondsToMs(v);
        sync();
    };
    const auto setFade = [this](double v) {
        m_state.fadeMs = secondsToMs(v);
        sync();
    };
    m_playFor->setConfig({.icon = roundIcons::kTimer, .label = RT::playForLabel(), .valueText = formatDuration(m_state.playForMs),
                          .value = double(m_state.playForMs) / 1000.0, .min = 15, .max = 1200, .divisions = 240,
                          .onChanged = setPlayFor, .onChangeEnd = setPlayFor, .step = 5});
    // Shown with one decimal, so 2500 ms reads "2.5 s". 30 seconds in 60 divisions gives the 0.5
    // step, and 0 is allowed here.
    m_fade->setConfig({.icon = roundIcons::kGradient, .label = RT::fadeDuration(),
                       .valueText = QString::number(double(m_state.fadeMs) / 1000.0, 'f', 1) + QStringLiteral(" s"),
                       .value = double(m_state.fadeMs) / 1000.0, .min = 0, .max = 30, .divisions = 60, .onChanged = setFade,
                       .onChangeEnd = setFade, .step = 0.5});
}

// ---- DefaultBreakSheet ----

DefaultBreakSheet::DefaultBreakSheet(Scheduler& scheduler, ui::FillerPicker picker, DefaultBreakState state, QWidget* parent)
    : QWidget(parent)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("roundDefaultBreakSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(sheetNote(RT::defaultBreakExplanation(), this));
    m_toggle = toggleRow("roundBreakToggle", this);
    layout->addWidget(m_toggle);

    // The section is a child of this sheet, so its callbacks, which capture this, do not outlive
    // it. It starts from m_state, which the initialiser list has already filled.
    m_section = new PlanBreakSection(scheduler, std::move(picker),
                                     {.namePrefix = QStringLiteral("round"),
                                      .titled = true,
                                      .fillerNote = RT::fillerNote(),
                                      .onMode =
                                          [this](SpacerMode mode) {
                                              // The mode change may also replace the break length,
                                              // so the whole state is taken over before the
                                              // redraw. Leaving clap mode with a break of 0, for
                                              // example, gives 30 seconds, which fits the higher
                                              // slider minimum that sync() then sets.
                                              m_state = m_state.withMode(mode);
                                              sync();
                                          },
                                      .onChanged =
                                          [this](const PlanBreakSettings& settings) {
                                              takeBreakSettings(m_state, settings);
                                              sync();
                                          }},
                                     breakSettingsOf(m_state), this);
    layout->addWidget(m_section);
    layout->addStretch(1);
    sync();
}

void DefaultBreakSheet::sync()
{
    m_toggle->setConfig({.icon = roundIcons::kPause, .label = RT::automaticBreaks(), .value = m_state.automatic,
                         .onChanged = [this](bool on) {
                             m_state.automatic = on;
                             sync();
                         }});
    // Hiding the section leaves its values in m_state, so they return when the toggle is switched
    // on again.
    m_section->setVisible(m_state.automatic);
    // The last argument is the slider's lower bound in seconds: 0 in clap mode, where the break
    // may have no fixed length, and 5 in the other modes.
    m_section->setValues(breakSettingsOf(m_state), defaultBreakValueText(m_state), m_state.mode == SpacerMode::clap ? 0.0 : 5.0);
}

// ---- the round sheets ----

namespace {

// What "Save" sends for a round's sheet: the round's change, made from the body as it stands.
std::function<std::optional<PlanSheetSend>(QWidget*)> roundSaveOf(RoundDanceInputs inputs, protocol::Ptr<RoundTemplate> round,
                                                                  std::function<RoundChanges(QWidget*)> changesOf)
{
    // The round must not be null, which both callers check first. Its id is copied here, so the
    // returned function does not need the record later.
    return [inputs, roundId = QString::fromStdString(round->id()), changesOf](QWidget* body) -> std::optional<PlanSheetSend> {
        // Looked up when the user saves, not when the sheet opens, so signing in or out in between
        // is taken into account. An empty result means there is nothing to send.
        const std::shared_ptr<RoundsApi> api = inputs.plan.roundsApi.value();
        if (!api)
            return std::nullopt;
        // The changes are read from the body now, while it surely exists, and the request itself
        // never touches the widget. A coroutine lambda reads its captures from the closure object,
        // so the PlanSheetSend must be kept alive until its task has finished.
        return PlanSheetSend([api, roundId, changes = changesOf(body)]() -> QCoro::Task<> { co_await api->updateRound(roundId, changes); });
    };
}

} // namespace

QCoro::Task<> showRoundFadeDialog(QWidget* view, RoundDanceInputs inputs, protocol::Ptr<RoundTemplate> round)
{
    if (!round)
        co_return;
    // Kept as a pointer so the body factory can copy it. The scheduler itself must outlive the
    // sheet.
    Scheduler* scheduler = &inputs.plan.scheduler;
    const RoundPlayTimeState state = RoundPlayTimeState::open(*round);
    // The cast in saveOf is unchecked and relies on receiving the widget that makeBody created. If
    // one of them changes its type, the other must change with it.
    PlanSaveSheet sheet{
        .title = RT::roundPlayTime(),
        .subtitle = std::nullopt,
        .icon = roundIcons::kTimer,
        .frameName = QStringLiteral("roundPlayTimeSheetFrame"),
        .buttonsName = QStringLiteral("roundSheet"),
        .taskName = QStringLiteral("round settings"),
        .makeBody = [scheduler, state](QWidget* parent) -> QWidget* { return new RoundPlayTimeSheet(*scheduler, state, parent); },
        .saveOf = roundSaveOf(inputs, round, [](QWidget* body) { return static_cast<RoundPlayTimeSheet*>(body)->state().save(); }),
    };
    co_await showPlanSaveSheet(view, std::move(sheet));
}

QCoro::Task<> showRoundDefaultBreakDialog(QWidget* view, RoundDanceInputs inputs, protocol::Ptr<RoundTemplate> round)
{
    if (!round)
        co_return;
    Scheduler* scheduler = &inputs.plan.scheduler;
    // Worked out once, from the library and playlists as they are on opening. The factory then
    // hands the sheet its own copy to edit.
    const DefaultBreakState state = DefaultBreakState::open(*round, inputs.plan.library.value(), inputs.plan.playlists.list());
    ui::FillerPicker picker = ui::libraryFillerPicker(inputs.picker);
    // As with the play time sheet, makeBody and saveOf must agree on the widget type, because the
    // cast is unchecked.
    PlanSaveSheet sheet{
        .title = RT::defaultBreak(),
        .subtitle = std::nullopt,
        .icon = roundIcons::kPause,
        .frameName = QStringLiteral("roundDefaultBreakSheetFrame"),
        .buttonsName = QStringLiteral("roundSheet"),
        .taskName = QStringLiteral("round settings"),
        .makeBody = [scheduler, state, picker](QWidget* parent) -> QWidget* { return new DefaultBreakSheet(*scheduler, picker, state, parent); },
        .saveOf = roundSaveOf(inputs, round, [](QWidget* body) { return static_cast<DefaultBreakSheet*>(body)->state().save(); }),
    };
    co_await showPlanSaveSheet(view, std::move(sheet));
}

} // namespace fc::screens
