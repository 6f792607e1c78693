// The voice command dialog: the transcript, the plan card of what the server understood, submitting
// and carrying out the plan, and the dialog shown as a sheet.
#include "screens/home/voice/home_voice.h"

#include "audio/engine/player_controller.h"
#include "l10n/app_localizations.h"
#include "protocol/json_fields.h"
#include "services/rest/humanize_error.h"
#include "session/connection_controller.h"
#include "ui/components/glyph_button.h"
#include "ui/components/icons.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "util/detached_task.h"
#include "util/time/clock.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>

namespace fc::screens {

using l10n::AppLocalizations;
using protocol::Json;

namespace {

constexpr int kVoiceDialogMaxWidth = 560;

} // namespace

// ---- the dialog ----------------------------------------------------------------------------------

namespace {

QLabel* textLabel(const QString& text, QWidget* parent, const char* name)
{
    // Plain text is forced because a QLabel otherwise guesses the format, and replies or error
    // texts containing markup would be rendered as rich text.
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The theme sets fonts in pixels: scale whichever size the font has.
void scaleFont(QFont& font, double factor)
{
    // The result is rounded and kept at 1 or more, since Qt refuses a pixel size of 0: 14 px at
    // 0.85 is 11.9, so 12.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
    else if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
}

// A plan line: a small bold muted label over selectable small text; the text is set later.
QLabel* planLine(const QString& label, QWidget* parent, QVBoxLayout* into)
{
    // Title and value share this holder widget. The caller keeps only the value label and reaches
    // the holder through parentWidget() to hide both together.
    auto* line = new QWidget(parent);
    auto* column = new QVBoxLayout(line);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = textLabel(label, line, "voicePlanLineLabel");
    QFont bold = title->font();
    bold.setBold(true);
    scaleFont(bold, 0.85);
    title->setFont(bold);
    title->setProperty("tone", QStringLiteral("muted"));
    column->addWidget(title);
    auto* value = textLabel({}, line, "voicePlanLineText");
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont small = value->font();
    scaleFont(small, 0.9);
    value->setFont(small);
    column->addWidget(value);
    into->addWidget(line);
    return value;
}

// Shows `label` with `text`, or hides the widget that holds it (the label, or its plan line) without one.
void showText(QLabel* label, QWidget* holder, const std::optional<QString>& text)
{
    // Without a text the label keeps its old one while hidden; the next text replaces it before
    // the holder is shown again.
    if (text && label->text() != *text)
        label->setText(*text);
    holder->setVisible(text.has_value());
}

// Enter in the transcript sends it; Shift+Enter starts a new line.
class SubmitOnEnter final : public QObject {
public:
    SubmitOnEnter(std::function<void()> submit, QObject* parent)
        : QObject(parent)
        , m_submit(std::move(submit))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Return and the keypad's Enter are different keys in Qt, so both are tested.
            // Returning true swallows the key, so the editor adds no line break to the text being
            // sent.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
                m_submit();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_submit;
};

} // namespace

// ---- the plan card -------------------------------------------------------------------------------

VoicePlanCard::VoicePlanCard(QWidget* parent)
    : QFrame(parent)
{
    // All widgets are built once, empty or with their fixed texts; setResponse() later changes
    // only texts and visibility.
    setObjectName(QStringLiteral("voicePlanCard"));
    setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    m_goal = textLabel({}, this, "voicePlanGoal");
    QFont bold = m_goal->font();
    bold.setBold(true);
    m_goal->setFont(bold);
    column->addWidget(m_goal);
    m_reply = textLabel({}, this, "voicePlanReply");
    column->addWidget(m_reply);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(6);
    const auto chip = [&](const char* name) {
        auto* label = textLabel({}, this, name);
        // Chips stay on one line; the word wrap that textLabel() turns on would let the row
        // squeeze them into narrow columns.
        label->setWordWrap(false);
        chips->addWidget(label);
        return label;
    };
    m_confidence = chip("voiceConfidence");
    m_review = chip("voiceSavedForReview");
    m_review->setText(AppLocalizations::voiceSavedForReview());
    chips->addStretch(1);
    column->addLayout(chips);
    m_notConfigured = textLabel(AppLocalizations::voiceNotConfigured(), this, "voicePlanNotConfigured");
    m_notConfigured->setProperty("tone", QStringLiteral("muted"));
    column->addWidget(m_notConfigured);
    m_toggle = new QToolButton(this);
    m_toggle->setObjectName(QStringLiteral("voicePlanDetails"));
    m_toggle->setText(AppLocalizations::voiceDetails());
    m_toggle->setAccessibleName(AppLocalizations::voiceDetails());
    m_toggle->setCheckable(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_toggle->setAutoRaise(true);
    column->addWidget(m_toggle);
    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("voicePlanDetailLines"));
    auto* detailColumn = new QVBoxLayout(m_details);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(6);
    m_action = planLine(AppLocalizations::voiceLineAction(), m_details, detailColumn);
    m_parameters = planLine(AppLocalizations::voiceLineParameters(), m_details, detailColumn);
    m_tools = planLine(AppLocalizations::voiceLineTools(), m_details, detailColumn);
    // This matches the unchecked toggle and its right arrow. toggled fires only on a change, so
    // the first state has to be set by hand.
    m_details->hide();
    column->addWidget(m_details);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_details->setVisible(open);
        m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });
    ui::followTheme(this, [this] {
        const ui::AppTheme& theme = ui::themeOf(this);
        // The id selector keeps the border on the card itself; a bare rule would pass down to the
        // child labels and frame each of them. The two chips get their own style for that reason.
        setStyleSheet(QStringLiteral("#voicePlanCard { border: 1px solid %1; border-radius: 12px; }")
                          .arg(QColor::fromRgba(theme.colors.outlineVariant).name()));
        const QString chipStyle = QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 2px 8px;")
                                      .arg(QColor::fromRgba(theme.colors.outline).name());
        m_confidence->setStyleSheet(chipStyle);
        m_review->setStyleSheet(chipStyle);
    });
}

bool VoicePlanCard::detailsOpen() const { return m_toggle->isChecked(); }

void VoicePlanCard::setResponse(const VoiceInterpretResponse& response)
{
    // The goal is always shown, even when empty, while an empty reply is turned into none and
    // takes no space in the column.
    showText(m_goal, m_goal, QString::fromStdString(response.plan.interpretedGoal));
    const QString reply = QString::fromStdString(response.plan.userFacingReply);
    showText(m_reply, m_reply, reply.isEmpty() ? std::nullopt : std::optional<QString>(reply));
    showText(m_confidence, m_confidence, AppLocalizations::voiceConfidence(voiceConfidencePercent(response.plan.confidence)));
    m_review->setVisible(response.reviewRequest.has_value());
    m_notConfigured->setVisible(!response.configured);
    const VoicePlanLines lines = voicePlanLines(response);
    // The holder here is the widget planLine() made, so a missing value hides its title too. The
    // toggle is left alone.
    showText(m_action, m_action->parentWidget(), lines.action);
    showText(m_parameters, m_parameters->parentWidget(), lines.parameters);
    showText(m_tools, m_tools->parentWidget(), lines.tools);
}

// The inputs are kept by reference, so they must outlive the dialog. Without a recorder factory
// the recorder is null.
AiCommandDialog::AiCommandDialog(const VoiceDialogInputs& inputs, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_in(inputs)
    , m_close(std::move(close))
    , m_recorder(inputs.makeRecorder ? inputs.makeRecorder() : nullptr)
{
    setObjectName(QStringLiteral("AiCommandDialog"));
    setAccessibleName(AppLocalizations::voiceTitle());
    setMaximumWidth(kVoiceDialogMaxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);

    auto* title = textLabel(AppLocalizations::voiceTitle(), this, "voiceDialogTitle");
    title->setFont(ui::themeOf(this).text.headlineSmall.font());
    column->addWidget(title);

    auto* fieldLabel = textLabel(AppLocalizations::voiceTranscriptLabel(), this, "voiceTranscriptLabel");
    column->addWidget(fieldLabel);
    m_transcript = new QPlainTextEdit(this);
    m_transcript->setObjectName(QStringLiteral("voiceTranscript"));
    m_transcript->setAccessibleName(AppLocalizations::voiceTranscriptLabel());
    m_transcript->setPlaceholderText(AppLocalizations::voiceTranscriptHint());
    // Tab moves on to the next control instead of being typed into the text, so the keyboard can
    // leave the field.
    m_transcript->setTabChangesFocus(true);
    const int line = m_transcript->fontMetrics().lineSpacing();
    // The field is at least two and at most four lines high, plus 16 px: with a line spacing of 20
    // that is 56 to 96. Longer text scrolls inside it.
    m_transcript->setMinimumHeight(2 * line + 16);
    m_transcript->setMaximumHeight(4 * line + 16);
    // The filter is a child of the field and is destroyed with it. Enter takes the same path as
    // the send button but is not stopped by that button being disabled, so submit() checks for
    // itself.
    m_transcript->installEventFilter(new SubmitOnEnter(
        [this] { startDetached(submit(), QStringLiteral("voice submit")); }, m_transcript));
    fieldLabel->setBuddy(m_transcript);
    column->addWidget(m_transcript);

    m_talk = new HoldToTalkButton(this);
    // The steps are coroutines that a signal cannot wait for, so each is started detached. A
    // release sends what was recorded; a cancelled touch passes false and does not.
    connect(m_talk, &HoldToTalkButton::pressedDown, this, [this] { startDetached(startRecording(), QStringLiteral("voice start")); });
    connect(m_talk, &HoldToTalkButton::releasedUp, this, [this] { startDetached(stopRecording(true), QStringLiteral("voice stop")); });
    connect(m_talk, &HoldToTalkButton::cancelled, this, [this] { startDetached(stopRecording(false), QStringLiteral("voice cancel")); });
    connect(m_talk, &HoldToTalkButton::activated, this, [this] { toggleFromKeyboard(); });
    column->addWidget(m_talk, 0, Qt::AlignLeft);

    m_statusLabel = textLabel({}, this, "voiceStatus");
    m_statusLabel->setProperty("tone", QStringLiteral("muted"));
    column->addWidget(m_statusLabel);
    m_errorLabel = textLabel({}, this, "voiceError");
    ui::followTheme(m_errorLabel, [this] {
        m_errorLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(ui::themeOf(this).colors.error).name()));
    });
    column->addWidget(m_errorLabel);
    // This layout reserves the card's place between the error and the buttons; sync() fills it
    // once there is an answer.
    m_cardHolder = new QVBoxLayout;
    m_cardHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_cardHolder);
    column->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* closeButton = new QPushButton(AppLocalizations::voiceClose(), this);
    closeButton->setObjectName(QStringLiteral("voiceClose"));
    closeButton->setProperty("variant", QStringLiteral("text"));
    connect(closeButton, &QPushButton::clicked, this, [this] { closeDialog(); });
    actions->addWidget(closeButton);
    m_runPlan = new QPushButton(this);
    m_runPlan->setObjectName(QStringLiteral("voiceRunPlan"));
    m_runPlan->setProperty("variant", QStringLiteral("filled"));
    connect(m_runPlan, &QPushButton::clicked, this, [this] { startDetached(executePlan(), QStringLiteral("voice run")); });
    actions->addWidget(m_runPlan);
    m_send = new QPushButton(this);
    m_send->setObjectName(QStringLiteral("voiceSend"));
    m_send->setProperty("variant", QStringLiteral("filled"));
    connect(m_send, &QPushButton::clicked, this, [this] { startDetached(submit(), QStringLiteral("voice submit")); });
    actions->addWidget(m_send);
    column->addLayout(actions);
    // The talk, run and send buttons were made without texts; this first call gives them their
    // texts and sets what is visible and enabled.
    sync();
}

AiCommandDialog::~AiCommandDialog()
{
    // Escape and a tap outside take the dialog away without "Close": the recorder stops as it goes,
    // and the private folder goes with every recording in it.
    if (m_capTimer)
        m_capTimer->cancel();
    // The recorder goes before the folder, so that it no longer works on a file there when the
    // folder is removed.
    m_recorder.reset();
    if (m_folder)
        m_folder->remove();
}

QCoro::Task<> AiCommandDialog::submit()
{
    const QString text = m_transcript->toPlainText().trimmed();
    // Blank text is ignored, and a second request cannot start while one is running, whichever way
    // it was asked for.
    if (text.isEmpty() || m_thinking)
        co_return;
    // The local shared pointer keeps this service alive through the request, even if the holder
    // switches to another one meanwhile.
    const std::shared_ptr<VoiceApi> api = m_in.voiceApi.value();
    if (!api) {
        m_error = AppLocalizations::voiceSignInFirst();
        sync();
        co_return;
    }
    // The dialog can be closed while the request is out. After the await, members may be touched
    // only once this pointer has been checked.
    QPointer<AiCommandDialog> self(this);
    // The room is read once, so the summary, the screen name and the id all describe the same one
    // even if the user leaves it during the request.
    const protocol::Ptr<protocol::Room> room = m_in.room.value();
    m_thinking = true;
    m_error.reset();
    // Dropping the old answer makes the sync() below delete its card and hide the run button, so
    // an outdated plan cannot be started while the new one is fetched. The next answer gets a new
    // card with its details closed.
    m_response.reset();
    sync();
    try {
        // The arguments are named first: temporaries made by conditionals inside an awaited call
        // are not destroyed reliably by this compiler.
        Json summary = voiceAppStateSummary(room.get());
        QString screen = room ? QStringLiteral("room") : QStringLiteral("lobby");
        std::optional<QString> roomId;
        if (room)
            roomId = QString::fromStdString(room->id());
        VoiceInterpretResponse answer = co_await api->interpret(std::move(summary), std::move(screen), std::move(roomId), text);
        if (self)
            m_response = std::move(answer);
    } catch (...) {
        // A failure of any kind becomes a text in the dialog; without the dialog it is dropped, as
        // there is nowhere left to show it.
        const auto failure = std::current_exception();
        if (self)
            m_error = humanizeError(failure);
    }
    if (!self)
        co_return;
    // Both outcomes pass here; if the flag stayed set, the talk, run and send buttons would remain
    // disabled.
    m_thinking = false;
    sync();
}

QCoro::Task<> AiCommandDialog::executePlan()
{
    // The button is hidden without an executable plan, but this method is public, so it checks for
    // an answer itself before reading the plan.
    if (!m_response || m_running)
        co_return;
    m_running = true;
    m_error.reset();
    sync();
    // Nothing is awaited from here to the end, which is why there is no QPointer check as in
    // submit(); an await added here would need one.
    const protocol::Ptr<protocol::Room> room = m_in.room.value();
    const std::optional<QString> message =
        executeVoicePlan(room.get(), m_response->plan, voicePlanCommands(m_in.connection, m_in.player));
    // No message means the plan was carried out: any error is cleared and the dialog closes. A
    // message is shown as the error and the dialog stays open, so the user can try again.
    m_error = message;
    m_running = false;
    sync();
    if (!message)
        closeDialog();
    co_return;
}

void AiCommandDialog::closeDialog()
{
    // The timer is stopped first, so it cannot fire for a recording that is being thrown away.
    if (m_capTimer) {
        m_capTimer->cancel();
        m_capTimer.reset();
    }
    if (m_recording) {
        m_recording = false;
        // The path is copied before the member is cleared, so the file can still be deleted while
        // the dialog already counts as having no recording.
        const std::optional<QString> asked = m_recordingPath;
        m_recordingPath.reset();
        if (asked)
            QFile::remove(*asked);
        // The recorder stops and the private folder goes with the dialog (its destructor).
    }
    // This comes last because it may take the dialog down; no member is used after it, neither
    // here nor after the call in executePlan().
    if (m_close)
        m_close();
}

void AiCommandDialog::toggleFromKeyboard()
{
    // A key gives one signal and no matching release, so the current state decides what a press
    // means. While a recording is starting the button is disabled and gets no second press.
    if (m_recording)
        startDetached(stopRecording(true), QStringLiteral("voice stop"));
    else
        startDetached(startRecording(), QStringLiteral("voice start"));
}

void AiCommandDialog::sync()
{
    // Methods change the flags and then call sync(), which derives the widgets from them.
    // m_recording is left out here on purpose: the button must stay usable to end the recording.
    const bool talkEnabled = !(m_thinking || m_running || m_starting || m_transcribing);
    m_talk->setEnabled(talkEnabled);
    // Recording wins over transcribing, and every other state, starting included, shows the idle
    // text.
    m_talk->setText(m_recording ? AppLocalizations::voiceReleaseToSend()
                                : m_transcribing ? AppLocalizations::voiceTranscribing() : AppLocalizations::voiceHoldToTalk());
    m_talk->setAccessibleName(m_recording ? AppLocalizations::voiceTalkLabelRecording() : AppLocalizations::voiceTalkLabelIdle());
    m_statusLabel->setText(m_status.value_or(QString()));
    m_statusLabel->setVisible(m_status.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());

    // The card stands while there is an answer and shows each state in place: a step of the dialog
    // (running the plan, an error) keeps an opened "Details" open and the keyboard where it was.
    if (m_response) {
        // The card is made at the first answer and then reused until the answer is dropped.
        if (!m_card) {
            m_card = new VoicePlanCard(this);
            m_cardHolder->addWidget(m_card);
        }
        m_card->setResponse(*m_response);
    } else if (m_card) {
        // Deleting the card takes it out of the layout and turns the QPointer null, so the next
        // answer builds a fresh one.
        delete m_card.data();
    }
    // A plan the client cannot run leaves the button hidden, not just disabled.
    const bool executable = m_response && voicePlanExecutable(m_response->plan);
    m_runPlan->setVisible(executable);
    m_runPlan->setEnabled(!(m_thinking || m_running));
    m_runPlan->setText(m_running ? AppLocalizations::voiceRunning() : AppLocalizations::voiceRunPlan());
    // Sending by button also waits for recording and transcribing to end, unlike running a plan.
    m_send->setEnabled(!(m_thinking || m_running || m_recording || m_transcribing));
    m_send->setText(m_thinking ? AppLocalizations::voiceThinking() : AppLocalizations::voiceSend());
}

QCoro::Task<> showAiCommandDialog(QWidget* context, const VoiceDialogInputs& inputs)
{
    // Without a context widget there is no window to cover, so the call completes at once and
    // nothing is shown.
    QWidget* window = context ? context->window() : nullptr;
    if (!window)
        co_return;
    auto* overlay = new ui::ModalOverlay(window, ui::ModalOverlay::Kind::dialog, kVoiceDialogMaxWidth);
    // The dialog's close callback can run when the overlay is already gone, so it holds this
    // guarded pointer and then does nothing.
    QPointer<ui::ModalOverlay> guard(overlay);
    auto* dialog = new AiCommandDialog(inputs, [guard] {
        if (guard)
            guard->dismiss();
    });
    // Keyboard focus is to go back to the widget that opened the dialog.
    overlay->setReturnFocus(context);
    // A window shorter than the dialog (a plan card opened) scrolls it rather than cutting it off.
    auto* scroll = new ui::FittedScrollArea;
    scroll->setContent(dialog);
    overlay->setContent(scroll);
    // The caller resumes only when the overlay reports that it has closed, by a button or in any
    // other way.
    co_await overlay->closed();
}

} // namespace fc::screens
