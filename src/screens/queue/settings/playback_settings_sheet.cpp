/*
 * Builds a column of chips, a switch, sliders and a stepper once, then paints them from the room
 * in one function, sync(). A touch on a chip or the switch works out the next value from the
 * room's current one and sends it over the connection; the result comes back as a room change. The
 * sliders and the stepper first hold a local value, in m_lengthEdit or m_localFade, that sync()
 * prefers to the room's, and send it on release or commit. Each room change enters through
 * onRoom(), which must show the room to m_lengthEdit before sync() paints.
 */
#include "screens/queue/settings/playback_settings_sheet.h"

#include "l10n/app_localizations.h"
#include "protocol/room.h"
#include "screens/home/room_parts.h"
#include "screens/queue/settings/break_settings_sheets.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/icons.h"
#include "ui/components/settings/stop_slider.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "util/detached_task.h"
#include "util/queue_durations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace fc::screens {

using audio::AfterEachSong;
using audio::AtQueueEnd;
using protocol::PlaybackMode;
using Text = l10n::AppLocalizations;

namespace {

// One digit after the point even for whole numbers: 3 reads 3.0, in line with 3.5 on the fade
// slider's half-second grid.
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

// A section title with 16 px above and 8 px below.
void addHeading(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    layout->addSpacing(16);
    layout->addWidget(sheetHeading(text, parent));
    layout->addSpacing(8);
}

} // namespace

// Keeps a reference to the services, not a copy, so they must outlive the sheet. Widgets are
// created here without the room's state; the onRoom() call at the end fills them, so it has to
// stay behind the last widget.
PlaybackSettingsSheet::PlaybackSettingsSheet(const QueueSettingsServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("queueSettingsSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    // One parent for the whole body, so that sync() can hide everything with a single call while
    // there is no room.
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    outer->addStretch(1);
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // After each song.
    addHeading(layout, Text::playbackAfterEachSong(), m_content);
    // Chips carry their enum value as an int inside a QVariant. The handler casts it back, and
    // sync() passes the same int to setState(), so both sides must use the same enum.
    m_afterEach = new ChoiceChipGroup({{int(AfterEachSong::next), Text::playbackContinue()},
                                       {int(AfterEachSong::stop), Text::playbackStop()},
                                       {int(AfterEachSong::repeatSong), Text::playbackRepeatSong()}},
                                      [this](const QVariant& value) { chooseAfterEach(AfterEachSong(value.toInt())); }, m_content);
    m_afterEach->setObjectName(QStringLiteral("afterEachChips"));
    m_afterEach->setAccessibleName(Text::playbackAfterEachSong());
    layout->addWidget(m_afterEach);

    // Shuffle.
    layout->addSpacing(8);
    m_shuffleRow = new QWidget(m_content);
    auto* shuffleRow = new QHBoxLayout(m_shuffleRow);
    shuffleRow->setContentsMargins(0, 0, 0, 0);
    shuffleRow->setSpacing(12);
    auto* shuffleTexts = new QVBoxLayout;
    shuffleTexts->setSpacing(2);
    QLabel* shuffleTitle = sheetHeading(Text::playbackShuffle(), m_shuffleRow);
    shuffleTitle->setFont(ui::themeOf(this).text.bodyLarge.font());
    shuffleTexts->addWidget(shuffleTitle);
    shuffleTexts->addWidget(sheetNote(Text::playbackShuffleHint(), m_shuffleRow));
    shuffleRow->addLayout(shuffleTexts, 1);
    m_shuffle = new ui::PlanSwitch(m_shuffleRow);
    m_shuffle->setObjectName(QStringLiteral("shuffleSwitch"));
    m_shuffle->setAccessibleName(Text::playbackShuffle());
    m_shuffle->setAccessibleDescription(Text::playbackShuffleHint());
    shuffleRow->addWidget(m_shuffle, 0, Qt::AlignVCenter);
    // Asks for the opposite of what the switch shows at the click. sync() sets the switch from the
    // room's mode afterwards.
    connect(m_shuffle, &QAbstractButton::clicked, this, [this] { chooseShuffle(!m_shuffle->isChecked()); });
    layout->addWidget(m_shuffleRow);

    // At the end of the queue.
    addHeading(layout, Text::playbackAtQueueEnd(), m_content);
    m_atEnd = new ChoiceChipGroup({{int(AtQueueEnd::stop), Text::playbackStop()},
                                   {int(AtQueueEnd::startOver), Text::playbackStartOver()},
                                   {int(AtQueueEnd::repeatLast), Text::playbackRepeatLastSong()}},
                                  [this](const QVariant& value) { chooseAtEnd(AtQueueEnd(value.toInt())); }, m_content);
    m_atEnd->setObjectName(QStringLiteral("atEndChips"));
    m_atEnd->setAccessibleName(Text::playbackAtQueueEnd());
    layout->addWidget(m_atEnd);
    layout->addSpacing(6);
    m_note = sheetNote(QString(), m_content);
    m_note->setObjectName(QStringLiteral("playbackNote"));
    layout->addWidget(m_note);

    // Song length.
    layout->addWidget(sheetDivider(32, m_content));
    layout->addWidget(sheetHeading(Text::playbackSongLength(), m_content));
    layout->addSpacing(8);
    // The chip values are plain booleans, true for a fade; sync() selects one by whether the
    // room's fade duration is above 0.
    m_songLength = new ChoiceChipGroup({{false, Text::playbackFullSongs()}, {true, Text::playbackFadeOutEarly()}},
                                       [this](const QVariant& value) { chooseFading(value.toBool()); }, m_content);
    m_songLength->setObjectName(QStringLiteral("songLengthChips"));
    m_songLength->setAccessibleName(Text::playbackSongLength());
    layout->addWidget(m_songLength);

    m_fadeSection = new QWidget(m_content);
    m_fadeSection->setObjectName(QStringLiteral("fadeSection"));
    auto* fade = new QVBoxLayout(m_fadeSection);
    fade->setContentsMargins(0, 12, 0, 0);
    fade->setSpacing(4);
    auto* lengthRow = new QHBoxLayout;
    QLabel* playFor = sheetHeading(Text::playbackSongsPlayForLabel(), m_fadeSection);
    playFor->setFont(ui::themeOf(this).text.bodyLarge.font());
    lengthRow->addWidget(playFor, 1);
    m_lengthValue = new QLabel(m_fadeSection);
    m_lengthValue->setObjectName(QStringLiteral("songLengthValue"));
    m_lengthValue->setAlignment(Qt::AlignCenter);
    ui::TextStyle mono = ui::themeOf(this).text.titleMedium;
    mono.family = ui::kMonoFamily;
    mono.weight = 700;
    mono.tabularFigures = true;
    m_lengthValue->setFont(mono.font());
    // Starts with an empty config; sync() supplies the range, the texts and the handlers, which
    // change with the shown length.
    m_stepper = new ui::AppStepper(services.scheduler, m_lengthValue, {}, m_fadeSection);
    m_stepper->setObjectName(QStringLiteral("songLengthStepper"));
    lengthRow->addWidget(m_stepper);
    fade->addLayout(lengthRow);
    // 40 divisions over 600 s make 15 s each, the same grid as kSongLengthStepSec. Change one and
    // the other has to follow, or slider and stepper stop at different marks.
    m_lengthSlider = new ui::StopSlider(services.scheduler, 0, kSongLengthMaxSec, 40, m_fadeSection);
    m_lengthSlider->setObjectName(QStringLiteral("songLengthSlider"));
    m_lengthSlider->slider()->setAccessibleName(Text::playbackSongsPlayForLabel());
    // A drag stays local: it repaints the length text and stepper through sync() and sends nothing
    // until the release.
    m_lengthSlider->onChanged = [this](double seconds) {
        m_lengthEdit.drag(seconds);
        sync();
    };
    // Takes the released value once more before the commit, so what is sent is the final position
    // even if no change was reported for it.
    m_lengthSlider->onReleased = [this](double seconds) {
        m_lengthEdit.drag(seconds);
        commitSongLength();
    };
    fade->addWidget(m_lengthSlider);
    m_fadeText = new QLabel(m_fadeSection);
    m_fadeText->setObjectName(QStringLiteral("fadeText"));
    m_fadeText->setTextFormat(Qt::PlainText);
    m_fadeText->setFont(ui::themeOf(this).text.bodyLarge.font());
    fade->addWidget(m_fadeText);
    // 29 divisions over 14.5 s make half-second stops, from 0.5 to 15. Zero is left out because a
    // duration of 0 means full songs, which the chips above choose.
    m_fadeSlider = new ui::StopSlider(services.scheduler, 0.5, 15, 29, m_fadeSection);
    m_fadeSlider->setObjectName(QStringLiteral("fadeSlider"));
    m_fadeSlider->onChanged = [this](double seconds) {
        m_localFade = seconds;
        sync();
    };
    m_fadeSlider->onReleased = [this](double seconds) { sendFade(seconds); };
    fade->addWidget(m_fadeSlider);
    fade->addWidget(sheetNote(Text::playbackShorterSongsNote(), m_fadeSection));
    layout->addWidget(m_fadeSection);

    // Breaks.
    layout->addWidget(sheetDivider(32, m_content));
    layout->addWidget(sheetHeading(Text::playbackBreaks(), m_content));
    layout->addSpacing(4);
    auto* breaks = new QHBoxLayout;
    m_breaksSummary = new QLabel(m_content);
    m_breaksSummary->setObjectName(QStringLiteral("breaksSummary"));
    m_breaksSummary->setTextFormat(Qt::PlainText);
    m_breaksSummary->setWordWrap(true);
    breaks->addWidget(m_breaksSummary, 1);
    m_breakSettings = room_parts::glyphButton(Text::playbackBreakSettings(), std::nullopt, QStringLiteral("text"), false, m_content);
    m_breakSettings->setObjectName(QStringLiteral("breakDefaultsButton"));
    breaks->addWidget(m_breakSettings);
    layout->addLayout(breaks);
    connect(m_breakSettings, &QAbstractButton::clicked, this,
            [this] { startDetached(showBreakDefaultsSheet(this, m_services), QStringLiteral("break defaults")); });

    // The first fill is done by hand below, because changed() reports only later changes.
    connect(&services.room, &StateHolder::changed, this, [this] { onRoom(); });
    onRoom();
}

PlaybackSettingsSheet::~PlaybackSettingsSheet() = default;

// Lets m_lengthEdit compare the new room with its commit base first; painting before that would
// show a local length the room has already answered. Without a room or its defaults the local
// value is left alone.
void PlaybackSettingsSheet::onRoom()
{
    if (const protocol::Ptr<protocol::Room> room = m_services.room.value(); room && room->queueDefaults())
        m_lengthEdit.observeRoom(room->queueDefaults()->fadeStartAtMs());
    sync();
}

// The one place that writes room state and local edits into the widgets. It sends nothing, so
// handlers may call it after any local change.
void PlaybackSettingsSheet::sync()
{
    const protocol::Ptr<protocol::Room> room = m_services.room.value();
    // With no room the widgets keep their last contents, hidden, until a room comes back.
    m_content->setVisible(room != nullptr);
    if (!room)
        return;
    const protocol::Ptr<protocol::QueueDefaults>& defaults = room->queueDefaults();
    // Missing defaults count as 0 for start and duration, which selects full songs and hides the
    // fade section; the mode controls still work.
    const std::int64_t startMs = defaults ? defaults->fadeStartAtMs() : 0;
    const std::int64_t fadeMs = defaults ? defaults->fadeDurationMs() : 0;

    const PlaybackChoiceView view = playbackChoiceView(room->playbackMode());
    m_afterEach->setState(int(view.choice.afterEach), {});
    m_shuffle->setChecked(view.shuffleOn);
    m_shuffle->setEnabled(view.shuffleEnabled);
    m_shuffleRow->setEnabled(view.shuffleEnabled);
    // Chips that do not fit the current mode are disabled here, and chooseAtEnd() asks the same
    // rule again before it sends.
    m_atEnd->setState(int(view.choice.atEnd), [&view](const QVariant& value) { return view.atEndEnabled(AtQueueEnd(value.toInt())); });
    m_note->setText(view.note.value_or(QString()));
    m_note->setVisible(view.note.has_value());

    // The duration alone decides whether songs fade. A start time may stay set in the room while
    // the duration is 0; it then has no effect on this sheet's chips.
    const bool fading = fadeMs > 0;
    m_songLength->setState(fading, {});
    m_fadeSection->setVisible(fading);
    // The room may hold a start past the slider's end: 720 s is shown as 600 s. Only the display
    // is clamped here, the room's value is untouched.
    const double shown = std::clamp(m_lengthEdit.shown(startMs), 0.0, kSongLengthMaxSec);
    const QString lengthText = formatDurationSec(shown);
    m_lengthValue->setText(lengthText);
    ui::AppStepperConfig config;
    config.decrementTooltip = Text::playbackShorter();
    config.incrementTooltip = Text::playbackLonger();
    config.onCommit = [this] { commitSongLength(); };
    config.semanticLabel = Text::playbackSongsPlayForLabel();
    config.semanticValue = lengthText;
    config.valueWidth = 64;
    config.range = ui::AppStepperRange{.value = shown, .minimum = 0, .maximum = kSongLengthMaxSec, .step = kSongLengthStepSec};
    // A handler exists only where a step can move the value: at 0 there is none for shorter, at
    // 600 s none for longer.
    if (shown > 0)
        config.onDecrement = [this] { stepSongLength(-1); };
    if (shown < kSongLengthMaxSec)
        config.onIncrement = [this] { stepSongLength(+1); };
    m_stepper->setConfig(std::move(config));
    m_lengthSlider->setValue(shown, lengthText);
    // While the fade slider is dragged m_localFade wins; the label, the slider and its accessible
    // name use the same figure.
    const double shownFade = shownFadeSeconds(m_localFade, fadeMs);
    m_fadeText->setText(Text::queueFadeOverSeconds(oneDecimal(shownFade)));
    m_fadeSlider->setValue(shownFade, oneDecimal(shownFade) + QStringLiteral(" s"));
    m_fadeSlider->slider()->setAccessibleName(m_fadeText->text());

    m_breaksSummary->setText(Text::queueBreaksSummary(formatMSS(defaults ? defaults->defaultSpacerMs() : 0)));
}

// Sends a mode change unless it changes nothing. On failure it only shows the notice: no local
// mode was stored, so there is nothing to roll back.
void PlaybackSettingsSheet::setMode(PlaybackMode current, PlaybackMode next)
{
    if (current == next)
        return;
    const audio::PlaybackModeChoice choice = audio::splitPlaybackMode(current);
    // Remembers the choice being left while the room still continues after each song. If Continue
    // with shuffle is swapped for Stop, a later tap on Continue hands this choice to
    // applyAfterEach().
    if (choice.afterEach == AfterEachSong::next)
        m_services.lastContinueChoice.set(choice);
    if (!m_services.connection.setPlaybackMode(next))
        ui::showRoomChangeNotSaved(this);
}

void PlaybackSettingsSheet::chooseAfterEach(AfterEachSong value)
{
    if (const protocol::Ptr<protocol::Room> room = m_services.room.value()) {
        const PlaybackMode current = room->playbackMode();
        setMode(current, audio::applyAfterEach(current, value, m_services.lastContinueChoice.value()));
    }
}

void PlaybackSettingsSheet::chooseShuffle(bool on)
{
    // Looks at the room's mode again, since it may have changed after the switch was last painted.
    if (const protocol::Ptr<protocol::Room> room = m_services.room.value();
        room && playbackChoiceView(room->playbackMode()).shuffleEnabled) {
        const PlaybackMode current = room->playbackMode();
        setMode(current, audio::applyShuffle(current, on));
    }
}

void PlaybackSettingsSheet::chooseAtEnd(AtQueueEnd value)
{
    if (const protocol::Ptr<protocol::Room> room = m_services.room.value()) {
        const PlaybackMode current = room->playbackMode();
        if (!playbackChoiceView(current).atEndEnabled(value))
            return;
        setMode(current, audio::applyAtEnd(current, value));
    }
}

// Returns false once the notice is shown, so that a caller holding a local value, such as
// commitSongLength(), can drop it.
bool PlaybackSettingsSheet::sendDefaults(const ConnectionController::DefaultsChange& change)
{
    if (m_services.connection.setQueueDefaults(change))
        return true;
    ui::showRoomChangeNotSaved(this);
    return false;
}

// Switches fading by its duration and leaves the start time as it is. With a room fade of 4,000
// ms, off stores 4,000 and sends 0; on then sends the stored 4,000.
void PlaybackSettingsSheet::chooseFading(bool on)
{
    const protocol::Ptr<protocol::Room> room = m_services.room.value();
    if (!room)
        return;
    const std::int64_t fadeMs = room->queueDefaults() ? room->queueDefaults()->fadeDurationMs() : 0;
    if (on == (fadeMs > 0))
        return;
    if (on) {
        sendDefaults({.fadeDurationMs = m_services.lastFadeDurationMs.value()});
        return;
    }
    // The check above leaves only a duration above 0 here, so the remembered value cannot become 0
    // and turn a later "on" into "off".
    m_services.lastFadeDurationMs.set(fadeMs);
    sendDefaults({.fadeDurationMs = 0});
}

// Moves the local length only; sending waits for the stepper's onCommit. Inside this class the
// name hides the free stepSongLength(double, int) of the rules.
void PlaybackSettingsSheet::stepSongLength(int direction)
{
    const protocol::Ptr<protocol::Room> room = m_services.room.value();
    if (!room)
        return;
    m_lengthEdit.step(direction, room->queueDefaults() ? room->queueDefaults()->fadeStartAtMs() : 0);
    sync();
}

// Shared by the slider's release and the stepper's commit. With no local value commit() yields
// nothing and nothing is sent, so an extra call does no harm.
void PlaybackSettingsSheet::commitSongLength()
{
    const protocol::Ptr<protocol::Room> room = m_services.room.value();
    if (!room)
        return;
    const std::optional<std::int64_t> ms = m_lengthEdit.commit(room->queueDefaults() ? room->queueDefaults()->fadeStartAtMs() : 0);
    // commit() has already taken the room's value as its base. If the send fails the room will not
    // answer, so the local length must be dropped or it would stay on screen.
    if (ms && !sendDefaults({.fadeStartAtMs = *ms}))
        m_lengthEdit.abandon();
    sync();
}

// Sends whole milliseconds, 2.5 s as 2,500. The local value is dropped first, so the sync() at the
// end shows the room's fade again whether or not the send worked.
void PlaybackSettingsSheet::sendFade(double seconds)
{
    m_localFade.reset();
    if (m_services.room.value())
        sendDefaults({.fadeDurationMs = std::llround(seconds * 1000.0)});
    sync();
}

// The services are held by reference across the wait, so the caller has to keep them alive until
// the task completes.
QCoro::Task<> showPlaybackSettingsSheet(QWidget* context, const QueueSettingsServices& services)
{
    std::function<QWidget*(ui::SheetRoute&)> build = [&services](ui::SheetRoute& route) -> QWidget* {
        auto* body = new PlaybackSettingsSheet(services, &route);
        QPushButton* done = room_parts::glyphButton(Text::playbackSheetDone(), std::nullopt, QString(), false, &route);
        done->setObjectName(QStringLiteral("playbackSheetDone"));
        // The route is also the connection's context object, so the handler that refers to it goes
        // away together with it.
        QObject::connect(done, &QAbstractButton::clicked, &route, [&route] { route.dismiss(); });
        auto* frame = new ui::AppSheetFrame(Text::playbackSheetTitle(), Text::playbackSheetSubtitle(), ui::icons::kTune, body, {done},
                                            &route);
        frame->setObjectName(QStringLiteral("queueSettingsSheetFrame"));
        return frame;
    };
    co_await ui::showAppSheetValue(context, std::move(build));
}

} // namespace fc::screens
