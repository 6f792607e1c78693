/*
 * Builds the bodies of two settings sheets and opens them as coroutines. In both, a control's
 * callback changes the draft (m_draft) and then calls sync(), which copies the draft back into the
 * controls, so the draft is the one source of truth and widgets hold no state of their own.
 * Constructors create the widgets first and call sync() last, because it dereferences them. send()
 * turns the draft into a single command on the connection. The show functions hand
 * showDraftSettingsSheet a factory that creates the body once the overlay exists.
 */
#include "screens/queue/settings/break_settings_sheets.h"

#include "l10n/app_localizations.h"
#include "protocol/room.h"
#include "screens/home/room_parts.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/stepper/app_stepper.h"
#include "ui/components/icons.h"
#include "ui/components/settings/labeled_slider.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "util/queue_durations.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace fc::screens {

using protocol::SpacerMode;
using Text = l10n::AppLocalizations;

namespace {

// The silent hint is returned after the switch, so a mode value outside the three enumerators also
// gets a text instead of running off the end of the function.
QString typeHint(SpacerMode mode)
{
    switch (mode) {
    case SpacerMode::filler:
        return Text::breakSheetFillerHint();
    case SpacerMode::clap:
        return Text::breakSheetClapHint();
    case SpacerMode::silent:
        break;
    }
    return Text::breakSheetSilentHint();
}

// A sheet's slider from 0 to `max`; the sheet hands it each value it shows (showSlider).
ui::LabeledSlider* sheetSlider(Scheduler& scheduler, const QString& label, double max, int divisions,
                               std::function<QString(double)> format, std::function<void(double)> onChanged, QWidget* parent)
{
    return new ui::LabeledSlider(scheduler,
                                 {.label = label, .max = max, .divisions = divisions, .format = std::move(format),
                                  .onChanged = std::move(onChanged)},
                                 parent, ui::LabeledSliderLook::sheet);
}

// Changes the label and value of a slider while its range, divisions and callbacks stay as
// sheetSlider() set them, because the whole config is copied, edited and put back.
void showSlider(ui::LabeledSlider& slider, const QString& label, double value)
{
    ui::LabeledSliderConfig config = slider.config();
    // The label may come from the slider's own config, as in BreakDefaultsSheet::sync(), so it is
    // copied here before setConfig() replaces that config.
    config.label = label;
    config.value = value;
    slider.setConfig(std::move(config));
}

ui::FillerCardText othersMusicCard() { return {ui::icons::kMusicNote, Text::breakSheetOthersMusic(), QString()}; }

// Returns the widget and hands its layout back through `layout`. Wrapping the rows in a widget
// lets a caller hide them as one group, and the zero margins keep them aligned with rows added
// straight to the sheet.
QWidget* column(QWidget* parent, QVBoxLayout*& layout, int spacing)
{
    auto* widget = new QWidget(parent);
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

QAbstractButton* actionButton(const QString& label, std::optional<char16_t> icon, const QString& variant, const char* name,
                              QWidget* parent)
{
    QPushButton* button = room_parts::glyphButton(label, icon, variant, false, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

// ---- BreakItemSheet ----

BreakItemSheet::BreakItemSheet(const QueueSettingsServices& services, const protocol::QueueItem& item, ui::ModalOverlay& route,
                               QWidget* parent)
    : DraftSettingsSheet(services, route, QStringLiteral("breakItemSheet"), parent)
{
    // The room can be null here. The draft then opens with null defaults, and sync() passes null
    // on in the same way.
    const protocol::Ptr<protocol::Room> room = services.room.value();
    m_draft = BreakItemDraft::open(item, room ? room->queueDefaults().get() : nullptr, services.fillerSources());
    QVBoxLayout* layout = bodyLayout();

    // Type.
    layout->addWidget(sheetHeading(Text::breakSheetType(), this));
    // Each choice carries its SpacerMode as an int, which the chosen handler below casts back, so
    // the values must stay enumerator values and not positions in the list.
    m_type = new ui::AppSegmentedChoice({{Text::planBreakSilent(), int(SpacerMode::silent), ui::icons::kVolumeOff},
                                         {Text::planBreakFiller(), int(SpacerMode::filler), ui::icons::kLibraryMusic},
                                         {Text::planBreakClap(), int(SpacerMode::clap), ui::icons::kPanTool}},
                                        int(m_draft.mode()), this);
    m_type->setAccessibleName(Text::breakSheetType());
    m_type->setObjectName(QStringLiteral("breakType"));
    layout->addWidget(m_type);
    m_typeHint = sheetNote(QString(), this);
    layout->addWidget(m_typeHint);
    connect(m_type, &ui::AppSegmentedChoice::chosen, this, [this](const QVariant& value) {
        m_draft.setMode(SpacerMode(value.toInt()));
        // The type decides the icon, hints, slider label and visible sections, so a full sync()
        // follows the change.
        sync();
    });

    // Length.
    m_length = sheetSlider(services.scheduler, Text::breakSheetLength(), double(kBreakMaxMs) / 1000.0, 60,
                           [this](double seconds) { return breakLengthReadout(m_draft.mode(), std::llround(seconds * 1000.0)); },
                           [this](double seconds) {
                               // Rounding, not truncating, keeps a product that lands just below a
                               // whole millisecond from losing one.
                               m_draft.setDurationMs(std::llround(seconds * 1000.0));
                               sync();
                           },
                           this);
    m_length->setObjectName(QStringLiteral("breakLength"));
    layout->addSpacing(8);
    layout->addWidget(m_length);
    m_clapNote = sheetNote(Text::breakSheetClapNote(), this);
    layout->addWidget(m_clapNote);

    // Music, while the type is filler music.
    QVBoxLayout* filler = nullptr;
    // The music controls below are children of this one widget, so sync() hides them together for
    // the silent and clap types.
    m_fillerSection = column(this, filler, 8);
    m_fillerSection->setObjectName(QStringLiteral("breakFillerSection"));
    filler->addSpacing(8);
    filler->addWidget(sheetHeading(Text::breakSheetFillerHeading(), m_fillerSection));
    m_fillerText = sheetNote(QString(), m_fillerSection);
    m_fillerText->setObjectName(QStringLiteral("breakFillerText"));
    filler->addWidget(m_fillerText);
    // The card and the volume slider are made by the helper that the defaults sheet also uses.
    // They are kept as members because sync() updates both.
    const MusicParts music = addMusicParts(*filler, m_fillerSection, "breakFillerCard", "breakVolume");
    m_card = music.card;
    m_volume = music.volume;
    // The label stays empty until sync() fills in the room's current volume.
    m_roomVolume = actionButton(QString(), ui::icons::kRefresh, QStringLiteral("text"), "breakRoomVolume", m_fillerSection);
    filler->addWidget(m_roomVolume, 0, Qt::AlignLeft);
    connect(m_roomVolume, &QAbstractButton::clicked, this, [this] {
        // The room is read again at the click, since its volume may have changed after the sheet
        // opened.
        const protocol::Ptr<protocol::Room> current = m_services.room.value();
        m_draft.useRoomVolume(roomFillerVolume(current ? current->queueDefaults().get() : nullptr));
        sync();
    });
    // The row is created without a parent and gets one from addLayout() below. The buttons in it
    // already belong to the filler section.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_pick = makePickButton("breakPickFiller", QStringLiteral("break music"), m_fillerSection);
    buttons->addWidget(m_pick);
    m_roomFiller = actionButton(Text::breakSheetUseRoomFiller(), ui::icons::kRefresh, QStringLiteral("text"), "breakRoomFiller",
                                m_fillerSection);
    buttons->addWidget(m_roomFiller);
    buttons->addStretch(1);
    filler->addLayout(buttons);
    connect(m_roomFiller, &QAbstractButton::clicked, this, [this] {
        m_draft.useRoomFiller();
        sync();
    });
    layout->addWidget(m_fillerSection);

    // Count-in beeps.
    auto* beeps = new QHBoxLayout;
    beeps->setSpacing(12);
    QVBoxLayout* beepTexts = nullptr;
    QWidget* beepColumn = column(this, beepTexts, 2);
    beepTexts->addWidget(sheetHeading(Text::breakSheetBeeps(), beepColumn));
    m_beepsHint = sheetNote(QString(), beepColumn);
    m_beepsHint->setObjectName(QStringLiteral("breakBeepsHint"));
    beepTexts->addWidget(m_beepsHint);
    // The stretch of 1 gives spare width to the texts, while the stepper keeps its own width at
    // the end of the row.
    beeps->addWidget(beepColumn, 1);
    m_beepsValue = new QLabel(this);
    m_beepsValue->setAlignment(Qt::AlignCenter);
    ui::TextStyle mono = ui::themeOf(this).text.titleMedium;
    mono.family = ui::kMonoFamily;
    mono.weight = 700;
    // Digits of equal width keep the number from shifting sideways as it is stepped.
    mono.tabularFigures = true;
    m_beepsValue->setFont(mono.font());
    // The stepper starts with an empty config. Its range, tooltips and callbacks come from sync(),
    // which rebuilds them for each beep count.
    m_beepsStepper = new ui::AppStepper(services.scheduler, m_beepsValue, {}, this);
    m_beepsStepper->setObjectName(QStringLiteral("breakBeeps"));
    beeps->addWidget(m_beepsStepper, 0, Qt::AlignVCenter);
    layout->addSpacing(8);
    layout->addLayout(beeps);
    layout->addStretch(1);

    // Only the room's music and volume follow the room while the sheet is open.
    connect(&services.room, &StateHolder::changed, this, [this] { sync(); });
    // Must come after the last widget is created, since sync() uses them without null checks. The
    // frame is the exception: it is still null at this point.
    sync();
}

BreakItemSheet::~BreakItemSheet() = default;

// The sync() in the constructor ran before there was a frame, so it runs again here to give the
// new frame the icon of the current type.
void BreakItemSheet::setFrame(ui::AppSheetFrame* frame)
{
    m_frame = frame;
    sync();
}

// Writes the draft and the room's current defaults into the controls. It never changes the draft,
// so it can run after any edit or room change, and running it twice gives the same result.
void BreakItemSheet::sync()
{
    const SpacerMode mode = m_draft.mode();
    // The pointer is null until setFrame() is called and becomes null again if the frame is
    // destroyed before the body.
    if (m_frame)
        m_frame->setIcon(mode == SpacerMode::clap ? ui::icons::kPanTool : ui::icons::kTimer);
    m_type->setSelected(int(mode));
    m_typeHint->setText(typeHint(mode));

    // For a clap break the same stored duration is labelled as an upper limit of the wait, so
    // switching the type changes the label here and not the unit or scale.
    showSlider(*m_length, mode == SpacerMode::clap ? Text::breakSheetWaitUpTo() : Text::breakSheetLength(),
               double(m_draft.durationMs()) / 1000.0);
    m_clapNote->setVisible(mode == SpacerMode::clap);

    const protocol::Ptr<protocol::Room> room = m_services.room.value();
    const protocol::QueueDefaults* defaults = room ? room->queueDefaults().get() : nullptr;
    const int roomVolume = roomFillerVolume(defaults);
    m_fillerSection->setVisible(mode == SpacerMode::filler);
    // True while the break has music of its own. It selects the text, the card, the wording of the
    // pick button and whether the button back to the room's music is shown.
    const bool own = m_draft.hasItemFiller();
    m_fillerText->setText(own ? Text::breakSheetOwnFiller()
                              : Text::queueBreakRoomFiller(roomFillerPhrase(defaults, m_services.fillerSources())));
    m_card->setVisible(own);
    // In this case the card shows a general text in place of the pick itself.
    if (m_draft.showsOthersMusic())
        m_card->setText(othersMusicCard());
    else
        m_card->setPick(m_draft.itemFiller());
    // std::get_if yields null when the pick is not a folder, so showSameSong() gets a folder only
    // if the break has its own music and that music is a folder. The pointer leads into the draft
    // and must not be kept past the next pick.
    showSameSong(own ? std::get_if<ui::FillerFolder>(&m_draft.itemFiller()) : nullptr);
    // Without an override the slider shows the room's volume and moves with it. With one it shows
    // the draft's volume, and the button that returns to the room's volume appears.
    showSlider(*m_volume, m_draft.hasVolumeOverride() ? Text::breakSheetVolumeOwn() : Text::breakSheetVolume(),
               m_draft.hasVolumeOverride() ? m_draft.fillerVolume() : roomVolume);
    m_roomVolume->setText(Text::queueFillerRoomVolume(roomVolume));
    m_roomVolume->setAccessibleName(m_roomVolume->text());
    m_roomVolume->setVisible(m_draft.hasVolumeOverride());
    m_pick->setText(own ? Text::breakSheetChangeFiller() : Text::breakSheetPickOwnFiller());
    m_pick->setAccessibleName(m_pick->text());
    m_roomFiller->setVisible(own);

    const int beeps = m_draft.beeps();
    m_beepsHint->setText(Text::queueBreakBeepsHint(beeps));
    m_beepsValue->setText(QString::number(beeps));
    // A fresh config starts with both callbacks empty. Each is set only when the draft allows that
    // step, so no callback from an earlier count stays behind at a limit.
    ui::AppStepperConfig config;
    config.decrementTooltip = Text::breakSheetFewerBeeps();
    config.incrementTooltip = Text::breakSheetMoreBeeps();
    config.semanticLabel = Text::breakSheetBeeps();
    config.semanticValue = QString::number(beeps);
    config.valueWidth = 32;
    config.range = ui::AppStepperRange{.value = double(beeps), .minimum = 0, .maximum = double(kBeepsMax), .step = 1};
    if (m_draft.canFewerBeeps())
        config.onDecrement = [this] {
            m_draft.fewerBeeps();
            sync();
        };
    if (m_draft.canMoreBeeps())
        config.onIncrement = [this] {
            m_draft.moreBeeps();
            sync();
        };
    m_beepsStepper->setConfig(std::move(config));
}

// The id comes from the draft, so the command goes to the break the sheet was opened with,
// wherever it now stands in the queue. The result tells the caller whether the command could be
// sent.
bool BreakItemSheet::send() { return m_services.connection.setQueueItemSpacer(m_draft.itemId(), m_draft.save()); }

// ---- BreakDefaultsSheet ----

BreakDefaultsSheet::BreakDefaultsSheet(const QueueSettingsServices& services, ui::ModalOverlay& route, QWidget* parent)
    : DraftSettingsSheet(services, route, QStringLiteral("breakDefaultsSheet"), parent)
{
    const protocol::Ptr<protocol::Room> room = services.room.value();
    // The defaults are read once, and unlike BreakItemSheet this constructor connects nothing to
    // the room, so later changes there leave the draft and the controls alone.
    m_draft = BreakDefaultsDraft::open(room ? room->queueDefaults().get() : nullptr, services.fillerSources());
    QVBoxLayout* layout = bodyLayout();
    // There is no break type here, so the readout formats the seconds directly, without the draft.
    m_length = sheetSlider(services.scheduler, Text::breakDefaultsLength(), double(kBreakMaxMs) / 1000.0, 60,
                           [](double seconds) { return formatDurationSec(seconds); },
                           [this](double seconds) {
                               m_draft.setLengthMs(std::llround(seconds * 1000.0));
                               sync();
                           },
                           this);
    m_length->setObjectName(QStringLiteral("defaultsLength"));
    layout->addWidget(m_length);

    layout->addSpacing(8);
    layout->addWidget(sheetHeading(Text::breakSheetFillerHeading(), this));
    layout->addWidget(sheetNote(Text::breakDefaultsFillerText(), this));
    // These parts go straight into the sheet's layout with no section widget around them, so
    // sync() has to hide the volume slider and the clear button one by one.
    const MusicParts music = addMusicParts(*layout, this, "defaultsFillerCard", "defaultsVolume");
    m_card = music.card;
    m_volume = music.volume;
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_pick = makePickButton("defaultsPickFiller", QStringLiteral("room break music"), this);
    buttons->addWidget(m_pick);
    m_clear = actionButton(Text::breakDefaultsClear(), ui::icons::kClear, QStringLiteral("text"), "defaultsClearFiller", this);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_draft.clearFiller();
        sync();
    });
    sync();
}

BreakDefaultsSheet::~BreakDefaultsSheet() = default;

// Both slider labels are fixed in this sheet, so they are read back from the sliders and passed
// through unchanged.
void BreakDefaultsSheet::sync()
{
    showSlider(*m_length, m_length->config().label, double(m_draft.lengthMs()) / 1000.0);
    if (m_draft.showsOthersMusic())
        m_card->setText(othersMusicCard());
    else
        m_card->setPick(m_draft.filler());
    showSameSong(std::get_if<ui::FillerFolder>(&m_draft.filler()));
    showSlider(*m_volume, m_volume->config().label, m_draft.fillerVolume());
    // Without music there is nothing to set a volume for or to clear, so those two controls
    // disappear. The card stays and shows the draft's pick.
    m_volume->setVisible(m_draft.hasFiller());
    m_pick->setText(m_draft.hasFiller() ? Text::breakSheetChangeFiller() : Text::breakDefaultsPickFiller());
    m_pick->setAccessibleName(m_pick->text());
    m_clear->setVisible(m_draft.hasFiller());
}

bool BreakDefaultsSheet::send() { return m_services.connection.setQueueDefaults(m_draft.save()); }

// ---- opening ----

QCoro::Task<> showBreakItemSheet(QWidget* context, const QueueSettingsServices& services,
                                 protocol::Ptr<protocol::QueueItem> item)
{
    // The null test must come first, because the kind is read through the pointer. In either case
    // the coroutine finishes at once and no sheet opens.
    if (!item || item->kind() != protocol::QueueItemKind::spacer)
        co_return;
    // Named, not temporaries: g++ 12 destroys temporaries of a co_await expression twice.
    const DraftSheetLook look{Text::queueBreakSettings(), Text::breakSheetSubtitle(), QStringLiteral("breakItemSheetFrame")};
    // The item is captured by value, so the shared pointer keeps it alive until the factory runs.
    // The services are captured by reference and must outlive the open sheet.
    std::function<DraftSettingsSheet*(ui::ModalOverlay&)> make = [&services, item](ui::ModalOverlay& route) {
        // The overlay is passed twice: as the route the sheet belongs to and as the Qt parent that
        // owns the new body.
        return new BreakItemSheet(services, *item, route, &route);
    };
    co_await showDraftSettingsSheet(context, look, std::move(make));
}

QCoro::Task<> showBreakDefaultsSheet(QWidget* context, const QueueSettingsServices& services)
{
    const DraftSheetLook look{Text::breakDefaultsTitle(), Text::breakDefaultsSubtitle(), QStringLiteral("breakDefaultsSheetFrame")};
    // As above, only a reference to the services is captured, so the caller has to keep them alive
    // until this coroutine completes.
    std::function<DraftSettingsSheet*(ui::ModalOverlay&)> make = [&services](ui::ModalOverlay& route) {
        return new BreakDefaultsSheet(services, route, &route);
    };
    co_await showDraftSettingsSheet(context, look, std::move(make));
}

} // namespace fc::screens
