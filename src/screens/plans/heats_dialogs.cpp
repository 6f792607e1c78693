/*
 * Builds the sheet that edits how one round reference behaves inside a heat: its fade ramp and its
 * break. Edits land in one state object, and a single refresh then writes that state to the
 * controls. The two halves are saved differently. A fade change is sent as soon as the toggle
 * flips or the slider is released, and is rolled back if the request fails. Break edits wait in
 * the state until the surrounding save sheet asks for them. The painted label and icon helpers
 * draw text in a given colour without a style sheet.
 */
#include "screens/plans/heats_dialogs.h"

#include "l10n/heat_texts.h"
#include "l10n/round_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/flow/plan_break_section.h"
#include "screens/plans/flow/plan_save_sheet.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/theme_scope.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <exception>

namespace fc::screens {

using l10n::HeatTexts;
using protocol::HeatRoundRef;
using protocol::HeatTemplate;
using protocol::Ptr;
using protocol::RoundTemplate;
using protocol::SpacerMode;
using RT = l10n::RoundTexts;

namespace {

// Rounds to the nearest millisecond, so 2.5 s gives 2500. A plain cast would lose one whenever the
// product lands just under a whole number.
std::int64_t heatMsOf(double seconds) { return std::llround(seconds * 1000.0); }

// Hands back the same pointer with its own type, so a widget can be created, named and stored in
// one expression.
template <class T>
T* heatNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// One PATCH of the reference; completes with the reason it failed, if it did.
QCoro::Task<std::optional<QString>> sendRefChanges(std::shared_ptr<HeatsApi> api, QString heatId, QString refId, HeatRoundRefChanges changes)
{
    // Carries a failed request out of the handler, so the caller gets a text to show instead of an
    // exception, and its code after the await runs either way.
    std::exception_ptr failure;
    try {
        co_await api->updateRefSettings(heatId, refId, std::move(changes));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    co_return humanizeError(failure);
}

} // namespace

HeatPaintedLabel::HeatPaintedLabel(const QString& text, quint32 color, QWidget* parent)
    : QLabel(text, parent)
    , m_color(color)
{
}

// The radius is in pixels: 10 on a 20 px square label makes a circle.
void HeatPaintedLabel::setTile(quint32 color, double radius)
{
    m_tile = color;
    m_radius = radius;
    update();
}

// Replaces QLabel's painting altogether: the text is drawn as plain characters on one colour, so
// markup, a pixmap or a style sheet colour has no effect here.
void HeatPaintedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_tile) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(tile, QColor::fromRgba(*m_tile));
    }
    painter.setFont(font());
    painter.setPen(QColor::fromRgba(m_color));
    // The tile fills the whole rect, while the text keeps to the contents rect and so respects the
    // label's margins.
    painter.drawText(contentsRect(), int(alignment()), text());
}

// The glyph must fit one UTF-16 unit, since it becomes a single QChar.
HeatPaintedLabel* heatIconLabel(char16_t glyph, int size, quint32 color, QWidget* parent)
{
    auto* label = new HeatPaintedLabel(QString(QChar(glyph)), color, parent);
    ui::markDecorative(label);
    QFont font(QStringLiteral("Material Icons"));
    // Sized in pixels, not points, so the glyph matches the fixed square set below whatever the
    // screen's DPI.
    font.setPixelSize(size);
    label->setFont(font);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The reference and the round are dereferenced while the members are initialised, so neither may
// be null. The held fade pair starts equal to the opened state and afterwards holds the last fade
// known to be saved.
HeatRefSettingsSheet::HeatRefSettingsSheet(HeatEditorInputs inputs, Ptr<HeatTemplate> heat, Ptr<HeatRoundRef> ref, Ptr<RoundTemplate> round,
                                           QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_heat(std::move(heat))
    , m_ref(std::move(ref))
    , m_round(std::move(round))
    , m_state(HeatRefSheetState::open(*m_ref, *m_round, m_inputs.plans.library.value(), m_inputs.plans.playlists.list()))
    , m_heldFadeOn(m_state.fadeOn)
    , m_heldFadeMs(m_state.fadeMs)
{
    setObjectName(QStringLiteral("heatRefSheet"));
    Scheduler& scheduler = m_inputs.plans.scheduler;
    const ui::AppTheme& theme = ui::themeOf(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(sheetNote(HeatTexts::sheetIntro(), this));

    m_fadeToggle = heatNamed(new ui::PlanToggleRow({}, this), "heatFadeToggle");
    layout->addWidget(m_fadeToggle);
    // The play time is the round's: the heat only changes the ramp length.
    auto* readout = new QWidget(this);
    readout->setObjectName(QStringLiteral("heatPlayReadout"));
    auto* readoutRow = new QHBoxLayout(readout);
    readoutRow->setContentsMargins(12, 4, 12, 4);
    auto* timer = heatIconLabel(heatIcons::kTimer, 20, theme.colors.onSurfaceVariant, readout);
    readoutRow->addWidget(timer, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* playFor = new QLabel(HeatTexts::playFor(), readout);
    playFor->setFont(theme.text.titleSmall.font());
    m_playDetail = heatNamed(sheetNote(heatRefPlayTimeDetail(*m_round), readout), "heatPlayDetail");
    texts->addWidget(playFor);
    texts->addWidget(m_playDetail);
    readoutRow->addLayout(texts, 1);
    m_playValue = heatNamed(new QLabel(heatRefPlayTimeValue(*m_round), readout), "heatPlayValue");
    m_playValue->setFont(theme.textStyles ? theme.textStyles->tabularSmall.font() : theme.text.bodyMedium.font());
    // The value is a label apart from its caption, so its accessible name joins the two.
    m_playValue->setAccessibleName(HeatTexts::playFor() + QStringLiteral(" ") + m_playValue->text());
    readoutRow->addWidget(m_playValue, 0, Qt::AlignVCenter);
    layout->addWidget(readout);
    m_fade = heatNamed(new ui::PlanSlider(scheduler, {}, this), "heatFadeSlider");
    layout->addWidget(m_fade);
    m_fadeNote = heatNamed(sheetNote(QString(), this), "heatFadeNote");
    layout->addWidget(m_fadeNote);
    layout->addWidget(new ui::PlanSectionDivider(this));

    m_breakToggle = heatNamed(new ui::PlanToggleRow({}, this), "heatBreakToggle");
    layout->addWidget(m_breakToggle);
    // Both callbacks only change the state and refresh the sheet; nothing about the break is sent
    // from here.
    m_breakSection = new PlanBreakSection(scheduler, ui::libraryFillerPicker(m_inputs.picker),
                                          {.namePrefix = QStringLiteral("heat"),
                                           .titled = false,
                                           .fillerNote = HeatTexts::fillerNote(),
                                           .onMode = [this](SpacerMode mode) { setMode(mode); },
                                           .onChanged =
                                               [this](const PlanBreakSettings& settings) {
                                                   takeBreakSettings(m_state, settings);
                                                   sync();
                                               }},
                                          breakSettingsOf(m_state), this);
    layout->addWidget(m_breakSection);
    m_breakNote = heatNamed(sheetNote(QString(), this), "heatBreakNote");
    layout->addWidget(m_breakNote);
    layout->addStretch(1);
    // Must come after every control exists: the toggles and the slider were made with empty
    // settings, and this first pass gives them their labels, values and callbacks.
    sync();
}

// Turning the fade off leaves the length in the state, so turning it on again during the same
// visit brings that length back.
void HeatRefSettingsSheet::setFade(bool on)
{
    m_state.fadeOn = on;
    sync();
    commitFade(on, m_state.fadeMs);
}

void HeatRefSettingsSheet::setBreak(bool on)
{
    m_state = m_state.withBreak(on);
    sync();
}

void HeatRefSettingsSheet::setMode(SpacerMode mode)
{
    m_state = m_state.withMode(mode);
    sync();
}

// The request runs detached and may outlive the sheet. The coroutine lambda captures nothing and
// takes all it needs as parameters, which are copied into its frame; captures would die with the
// temporary lambda.
void HeatRefSettingsSheet::commitFade(bool on, std::int64_t ms)
{
    const std::shared_ptr<HeatsApi> api = m_inputs.plans.heatsApi.value();
    if (!api)
        return;
    startDetached(
        [](std::shared_ptr<HeatsApi> service, QString heatId, QString refId, HeatRoundRefChanges changes, QPointer<HeatRefSettingsSheet> sheet,
           bool sentOn, std::int64_t sentMs) -> QCoro::Task<> {
            const std::optional<QString> failure = co_await sendRefChanges(service, heatId, refId, std::move(changes));
            // The sheet may have been closed during the await, so no member may be touched before
            // this check.
            if (!sheet)
                co_return;
            // With 3000 ms held and the slider released at 5 s, success makes 5000 the held
            // length, while failure puts 3000 back in the state and on the slider.
            if (!failure) {
                sheet->m_heldFadeOn = sentOn;
                sheet->m_heldFadeMs = sentMs;
                co_return;
            }
            // The heat kept what it had: the sheet shows that again.
            sheet->m_state.fadeOn = sheet->m_heldFadeOn;
            // Only the fade fields go back; break edits not yet saved stay as they are.
            sheet->m_state.fadeMs = sheet->m_heldFadeMs;
            sheet->sync();
            showPlanFailure(sheet.data(), RT::saveFailed(*failure));
        }(api, QString::fromStdString(m_heat->id()), QString::fromStdString(m_ref->id()), heatFadeChanges(on, ms), this, on, ms),
        QStringLiteral("heat fade"));
}

// Writes the state to the controls and sends nothing, so it can follow every edit, including each
// slider move.
void HeatRefSettingsSheet::sync()
{
    m_fadeToggle->setConfig({.icon = heatIcons::kGradient, .label = HeatTexts::customFade(), .value = m_state.fadeOn,
                             .onChanged = [this](bool on) { setFade(on); }});
    m_fade->setVisible(m_state.fadeOn);
    const auto moveFade = [this](double v) {
        m_state.fadeMs = heatMsOf(v);
        sync();
    };
    // Sending on release rather than on each move makes one request per drag. The fade is sent as
    // on because the slider is visible only then.
    const auto endFade = [this](double v) {
        m_state.fadeMs = heatMsOf(v);
        sync();
        commitFade(true, m_state.fadeMs);
    };
    // The slider works in seconds and the state in milliseconds: 2500 shows as 2.5. Sixty
    // divisions over 30 s give the same 0.5 s as the key step.
    m_fade->setConfig({.icon = heatIcons::kGradient, .label = HeatTexts::fadeRampLength(),
                       .valueText = oneDecimalSeconds(m_state.fadeMs) + QStringLiteral(" s"), .value = double(m_state.fadeMs) / 1000.0,
                       .min = 0, .max = 30, .divisions = 60, .onChanged = moveFade, .onChangeEnd = endFade, .step = 0.5});
    m_fadeNote->setText(heatFadeNote(m_state, *m_round));

    m_breakToggle->setConfig({.icon = heatIcons::kPause, .label = HeatTexts::customBreak(), .value = m_state.breakOn,
                              .onChanged = [this](bool on) { setBreak(on); }});
    m_breakSection->setVisible(m_state.breakOn);
    // Filled even while hidden, so the section is already current when the toggle reveals it.
    m_breakSection->setValues(breakSettingsOf(m_state), heatBreakValue(m_state), 0);
    m_breakNote->setText(heatBreakNote(m_state, *m_round));
}

QCoro::Task<> showRefSettingsDialog(QWidget* view, HeatEditorInputs inputs, Ptr<HeatTemplate> heat, Ptr<HeatRoundRef> ref,
                                    Ptr<RoundTemplate> round)
{
    if (!heat || !ref || !round)
        co_return;
    PlanSaveSheet sheet{
        .title = QString::fromStdString(round->name()),
        .subtitle = HeatTexts::sheetSubtitle(),
        .icon = heatIcons::kTune,
        .frameName = QStringLiteral("heatRefSheetFrame"),
        .buttonsName = QStringLiteral("heatSheet"),
        .taskName = QStringLiteral("heat round settings"),
        .makeBody = [=](QWidget* parent) -> QWidget* { return new HeatRefSettingsSheet(inputs, heat, ref, round, parent); },
        .saveOf = [=](QWidget* body) -> std::optional<PlanSheetSend> {
            // Three answers are possible: no value without an API, an empty send when the break is
            // unchanged, and a filled send otherwise.
            const std::shared_ptr<HeatsApi> api = inputs.plans.heatsApi.value();
            if (!api)
                return std::nullopt;
            // The cast relies on the body being the widget made by makeBody above. Only the
            // break's changes are asked for, as the fade has its own requests.
            const std::optional<HeatRoundRefChanges> changes = static_cast<HeatRefSettingsSheet*>(body)->state().spacerChanges();
            if (!changes)
                return PlanSheetSend();
            // Ids and patch are copied, so the request does not depend on the body. The captures
            // live in the callable, which must stay alive until its task finishes; a failed
            // request leaves that task as an exception.
            return PlanSheetSend([api, heatId = QString::fromStdString(heat->id()), refId = QString::fromStdString(ref->id()),
                                  patch = *changes]() -> QCoro::Task<> { co_await api->updateRefSettings(heatId, refId, patch); });
        },
    };
    co_await showPlanSaveSheet(view, std::move(sheet));
}

} // namespace fc::screens
