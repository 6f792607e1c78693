/*
 * Builds the sheets that edit one dance of a social and the social's default song length, and
 * turns a library pick into a dance source. Each sheet body edits a private draft: a control's
 * callback writes the draft and calls refresh(), which sets the widgets from it again. Save copies
 * the draft into a shared one that outlives the sheet, and only after the sheet has closed is it
 * turned into a change set and sent through SocialsApi. Cancel leaves the stored social as it was.
 */
#include "screens/plans/socials_dialogs.h"

#include "l10n/app_localizations.h"
#include "l10n/social_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/plan_dialogs.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/components/component_rules.h"
#include "ui/components/theme_scope.h"
#include "ui/overlays/app_sheet.h"
#include "ui/overlays/notices.h"
#include "ui/plan/plan_controls.h"
#include "util/library/bidi.h"
#include "util/queue_durations.h"

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace fc::screens {

using l10n::AppLocalizations;
using l10n::SocialTexts;
using protocol::Ptr;
using protocol::RoundSlotSource;
using protocol::SocialSlot;
using protocol::SocialTemplate;

namespace {


// A small wrapped label in the muted theme colour. Plain text format keeps characters such as "<"
// from being read as markup. The label belongs to `parent`, whose theme it takes at creation.
QLabel* hint(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme.text.bodySmall.font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSurfaceVariant)));
    return label;
}

QLabel* heading(const QString& text, QWidget* parent)
{
    const ui::AppTheme& theme = ui::themeOf(parent);
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme.text.titleSmall.font());
    return label;
}

// Rounds to the nearest whole second, halves away from zero: 2400 ms gives 2 and 2500 ms gives 3.
QString secondsText(std::int64_t ms)
{
    return SocialTexts::seconds(std::llround(double(ms) / 1000.0));
}

// The draft keeps milliseconds while the slider works in seconds, so 90000 ms becomes 90 and the
// callback receives seconds.
ui::PlanSliderConfig playConfig(const QString& label, std::int64_t ms, std::function<void(double)> onChanged)
{
    // The numbers depend on each other: (360 - 30) / 5 = 66 divisions. Change the range or the
    // step and the divisions must follow.
    return {.icon = std::nullopt, .label = label, .valueText = formatDuration(ms), .value = double(ms) / 1000.0, .min = 30,
            .max = 360, .divisions = 66, .onChanged = std::move(onChanged), .onChangeEnd = {}, .step = 5};
}

ui::PlanSliderConfig fadeConfig(std::int64_t ms, std::function<void(double)> onChanged)
{
    // One division for each whole second: 15 - 1 = 14.
    return {.icon = std::nullopt, .label = SocialTexts::fadeLength(), .valueText = secondsText(ms), .value = double(ms) / 1000.0,
            .min = 1, .max = 15, .divisions = 14, .onChanged = std::move(onChanged), .onChangeEnd = {}, .step = 1};
}

ui::PlanSliderConfig tempoConfig(double tempo, std::function<void(double)> onChanged)
{
    // Only the shown text is rounded: a tempo of 127.6 reads 128 while the slider still gets
    // 127.6. The range of 220 - 40 gives 180 divisions of 1.
    return {.icon = socialIcons::kSpeed, .label = AppLocalizations::queueTargetTempo(),
            .valueText = bidiIsolateValue(int(std::lround(tempo))), .value = tempo, .min = 40, .max = 220, .divisions = 180,
            .onChanged = std::move(onChanged), .onChangeEnd = {}, .step = 1};
}

QString modeHint(DanceCapMode mode)
{
    // `inherit` leaves the switch and shares the final return with any value outside the enum.
    // Without a default label, compilers can warn about a newly added mode.
    switch (mode) {
    case DanceCapMode::custom:
        return SocialTexts::hintCustom();
    case DanceCapMode::fullSong:
        return SocialTexts::hintFullSong();
    case DanceCapMode::inherit:
        break;
    }
    return SocialTexts::hintInherit();
}

// The sheet's "Cancel" (false) and "Save" (true).
// `keep` takes the pending values before the sheet closes on Save.
QList<QWidget*> sheetActions(ui::ModalOverlay& route, const char* prefix, std::function<void()> keep)
{
    QPushButton* cancel = room_parts::glyphButton(AppLocalizations::cancelButton(), std::nullopt, QStringLiteral("text"), false, &route);
    // The prefix keeps the buttons of different sheets apart by object name: "danceSheet" gives
    // "danceSheetCancel" and "danceSheetSave".
    cancel->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Cancel"));
    QPushButton* save = room_parts::glyphButton(AppLocalizations::saveButton(), std::nullopt, QString(), false, &route);
    save->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Save"));
    QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.close(QVariant(false)); });
    // `keep` is captured by value because this function has returned long before a click. The
    // route is the context object, so the connection ends when the route is destroyed.
    QObject::connect(save, &QAbstractButton::clicked, &route, [&route, keep] {
        keep();
        route.close(QVariant(true));
    });
    return {cancel, save};
}

} // namespace

// ---- the dance source picker ----

ui::LibrarySourcePickerConfig danceSourcePickerConfig()
{
    return ui::LibrarySourcePickerConfig::socialDanceSource();
}

// Translates the picker's answer into the protocol's source type, which holds only an id. Null
// means that the pick cannot serve as a dance source.
Ptr<RoundSlotSource> danceSourceOfPick(const ui::LibrarySourcePick& pick)
{
    // A playlist pick with a null playlist fails this test, matches no folder either, and so ends
    // as null.
    if (const auto* playlist = std::get_if<ui::LibrarySourcePickPlaylist>(&pick); playlist && playlist->playlist)
        return std::make_shared<const protocol::RoundSlotSourcePlaylist>(
            protocol::RoundSlotSourcePlaylist::Fields{.playlistId = playlist->playlist->id()});
    if (const auto* folder = std::get_if<ui::LibrarySourcePickFolder>(&pick))
        return std::make_shared<const protocol::RoundSlotSourceFolder>(protocol::RoundSlotSourceFolder::Fields{.folderId = folder->id});
    return nullptr;
}

// Null stands both for an empty answer from the picker and for a pick that danceSourceOfPick turns
// down; callers cannot tell the two apart.
QCoro::Task<Ptr<RoundSlotSource>> pickDanceSource(QWidget* view, ui::LibrarySourcePickerInputs picker)
{
    const ui::LibrarySourcePickerConfig config = danceSourcePickerConfig();
    const std::optional<ui::LibrarySourcePick> pick = co_await ui::showLibrarySourcePicker(view, picker, config);
    co_return pick ? danceSourceOfPick(*pick) : nullptr;
}

// ---- the dance settings sheet ----

DanceSettingsBody::DanceSettingsBody(SocialEditorInputs inputs, Ptr<SocialTemplate> social, Ptr<SocialSlot> slot, QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_social(std::move(social))
    , m_slot(std::move(slot))
    , m_draft(danceSettingsDraft(*m_social, *m_slot))
{
    // By now the parameters `social` and `slot` have been moved from, so the code below uses the
    // members. m_draft is built from *m_social and *m_slot, which must therefore be declared
    // before it in the class and must not be null.
    setObjectName(QStringLiteral("danceSettingsBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(8);

    layout->addWidget(heading(SocialTexts::songs(), this));
    // Created without text; refresh() fills in the source's name and icon.
    m_source = room_parts::glyphButton(QString(), std::nullopt, QStringLiteral("outlined"), false, this);
    m_source->setObjectName(QStringLiteral("danceSourceButton"));
    m_source->setIconSize(QSize(18, 18));
    m_source->setStyleSheet(QStringLiteral("QPushButton { text-align: left; }"));
    connect(m_source, &QPushButton::clicked, this, [this] { pickSource(); });
    layout->addWidget(m_source);

    layout->addWidget(new ui::PlanSectionDivider(this));
    layout->addWidget(heading(SocialTexts::playsPerRotation(), this));
    QList<ui::AppSegment> segments;
    // The segment's value is the weight itself as an int, which the handler below reads back with
    // toInt().
    for (int weight = 1; weight <= 3; ++weight)
        segments.append({SocialTexts::weightSegment(weight), QVariant(weight), std::nullopt});
    m_weight = new ui::AppSegmentedChoice(segments, QVariant(m_draft.weight), this);
    m_weight->setObjectName(QStringLiteral("danceWeight"));
    m_weight->setAccessibleName(SocialTexts::playsPerRotation());
    connect(m_weight, &ui::AppSegmentedChoice::chosen, this, [this](const QVariant& value) {
        m_draft.weight = value.toInt();
        refresh();
    });
    layout->addWidget(m_weight);
    layout->addWidget(hint(SocialTexts::weightHint(), this));

    layout->addWidget(new ui::PlanSectionDivider(this));
    // The toggle row and the sliders start with empty configs. Their values and callbacks come
    // from refresh(), so there is one place that ties them to the draft.
    m_tempoRow = new ui::PlanToggleRow({}, this);
    m_tempoRow->setObjectName(QStringLiteral("danceTempoRow"));
    layout->addWidget(m_tempoRow);
    m_tempo = new ui::PlanSlider(inputs.plans.scheduler, {}, this);
    m_tempo->setObjectName(QStringLiteral("danceTempo"));
    layout->addWidget(m_tempo);
    layout->addWidget(hint(SocialTexts::tempoHint(), this));

    layout->addWidget(new ui::PlanSectionDivider(this));
    layout->addWidget(heading(AppLocalizations::playbackSongLength(), this));
    m_modes = new QButtonGroup(this);
    // Names the social's own length inside the "inherit" choice, so the user sees what would be
    // inherited; a social without a default duration plays full songs.
    const QString socialLength = m_social->defaultDurationMs()
                                     ? AppLocalizations::roundPlayFor(formatDuration(*m_social->defaultDurationMs()))
                                     : SocialTexts::fullSongsLower();
    const std::pair<DanceCapMode, QString> choices[] = {{DanceCapMode::inherit, AppLocalizations::socialDanceLengthInherit(socialLength)},
                                                        {DanceCapMode::fullSong, SocialTexts::lengthFullSongs()},
                                                        {DanceCapMode::custom, SocialTexts::lengthCustom()}};
    for (const auto& [mode, label] : choices) {
        auto* radio = new QRadioButton(label, this);
        // The enum's integer value serves as both name suffix and button id. The click handler
        // casts the id back to DanceCapMode, and lengthChoice() and refresh() look buttons up by
        // it.
        radio->setObjectName(QStringLiteral("danceLength%1").arg(int(mode)));
        m_modes->addButton(radio, int(mode));
        layout->addWidget(radio);
    }
    // idClicked comes from clicks and not from setChecked(), so refresh() can check a button
    // without calling itself again through this handler.
    connect(m_modes, &QButtonGroup::idClicked, this, [this](int id) {
        m_draft.mode = DanceCapMode(id);
        refresh();
    });
    m_play = new ui::PlanSlider(inputs.plans.scheduler, {}, this);
    m_play->setObjectName(QStringLiteral("dancePlayFor"));
    layout->addWidget(m_play);
    m_fade = new ui::PlanSlider(inputs.plans.scheduler, {}, this);
    m_fade->setObjectName(QStringLiteral("danceFade"));
    layout->addWidget(m_fade);
    m_lengthHint = hint(QString(), this);
    layout->addWidget(m_lengthHint);
    // Has to come last, since refresh() uses all the widgets created above.
    refresh();
}

// Null when no button was added for `mode`.
QAbstractButton* DanceSettingsBody::lengthChoice(DanceCapMode mode) const
{
    return m_modes->button(int(mode));
}

// Brings the widgets in line with m_draft and hands the controls new callbacks. A change to the
// draft shows up only after this runs, so whoever writes to m_draft calls it next.
void DanceSettingsBody::refresh()
{
    const SharedList<protocol::Playlist> playlists = m_inputs.plans.playlists.value();
    const Ptr<protocol::Library> library = m_inputs.plans.library.value();
    // Without a source in the draft the text stays empty and no icon is set.
    const DanceSourceText source = m_draft.source ? danceSource(QString::fromStdString(m_slot->label()), *m_draft.source, library.get(),
                                                                *playlists, false)
                                                  : DanceSourceText{};
    // Leaves 64 pixels of the body's width for what surrounds the text, but allows at least 120: a
    // width of 400 gives 336, while 150 would give 86 and so becomes 120.
    const QString sourceText = ui::elidedLine(m_source->fontMetrics(), source.text, std::max(120, width() - 64));
    m_source->setText(sourceText);
    if (source.icon)
        m_source->setIcon(room_parts::glyphIcon(source.icon, 18, ui::themeOf(this).colors.onSurface));
    // Screen readers get the full source text, not the elided one shown on the button.
    m_source->setAccessibleName(SocialTexts::songs() + QStringLiteral(": ") + source.text);
    m_weight->setSelected(QVariant(m_draft.weight));
    m_tempoRow->setConfig({.icon = socialIcons::kSpeed, .label = AppLocalizations::queueTargetTempo(), .value = m_draft.tempoOn,
                           .onChanged = [this](bool on) {
                               m_draft.tempoOn = on;
                               refresh();
                           }});
    // Hiding the slider does not touch m_draft.tempo, so switching the tempo off and on again
    // brings back the same value.
    m_tempo->setVisible(m_draft.tempoOn);
    m_tempo->setConfig(tempoConfig(m_draft.tempo, [this](double value) {
        m_draft.tempo = value;
        refresh();
    }));
    // The group is exclusive by default, so checking one button clears the others.
    if (auto* chosen = m_modes->button(int(m_draft.mode)))
        chosen->setChecked(true);
    const bool custom = m_draft.mode == DanceCapMode::custom;
    // The play and fade times stay in the draft while hidden and return when the user goes back to
    // the custom length.
    m_play->setVisible(custom);
    m_fade->setVisible(custom);
    m_play->setConfig(playConfig(SocialTexts::playForLabel(), m_draft.playMs, [this](double seconds) {
        m_draft.playMs = secondsToMs(seconds);
        refresh();
    }));
    m_fade->setConfig(fadeConfig(m_draft.fadeMs, [this](double seconds) {
        m_draft.fadeMs = secondsToMs(seconds);
        refresh();
    }));
    m_lengthHint->setText(modeHint(m_draft.mode));
}

// The body can be destroyed while the picker is open. `self` is therefore tested before any member
// is touched, and a null pick keeps the source the draft already had.
QCoro::Task<> DanceSettingsBody::pickSource()
{
    const QPointer<DanceSettingsBody> self(this);
    const Ptr<RoundSlotSource> picked = co_await pickDanceSource(this, m_inputs.picker);
    if (!self || !picked)
        co_return;
    m_draft.source = picked;
    refresh();
}

// Returns without a request if the api, the social or the slot is missing, or if the sheet closes
// by anything but Save. Edits are sent as one update of this slot.
QCoro::Task<> showDanceSettingsSheet(QWidget* view, SocialEditorInputs inputs, Ptr<SocialTemplate> social, Ptr<SocialSlot> slot)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<SocialsApi> api = inputs.plans.socialsApi.value();
    if (!api || !social || !slot)
        co_return;
    // Shared between this coroutine and the Save handler: the handler overwrites it with the
    // body's draft, and the coroutine reads it after the body is gone.
    auto draft = std::make_shared<DanceSettingsDraft>(danceSettingsDraft(*social, *slot));
    const auto build = [inputs, social, slot, draft](ui::SheetRoute& route) -> QWidget* {
        auto* body = new DanceSettingsBody(inputs, social, slot);
        // The values outlive the sheet: the request goes out once it has closed.
        const auto keep = [body, draft] { *draft = body->draft(); };
        auto* frame = new ui::AppSheetFrame(QString::fromStdString(slot->label()), SocialTexts::danceSettings(), socialIcons::kTune,
                                            body, sheetActions(route, "danceSheet", keep), &route);
        frame->setObjectName(QStringLiteral("danceSettingsSheet"));
        return frame;
    };
    // The optional tells a sheet that closed without an answer from one closed with Cancel
    // (false); both end here.
    const std::optional<bool> saved = co_await ui::showAppSheet<bool>(view, build);
    if (!saved || !*saved)
        co_return;
    // Reference captures work here because the locals and the closure itself live in this frame,
    // which is suspended until runPlanCall has finished.
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        const QString socialId = QString::fromStdString(social->id());
        const QString slotId = QString::fromStdString(slot->id());
        // The changes are worked out from the slot as it was when the sheet opened and the draft
        // as it was at Save.
        SocialSlotChanges changes = danceSettingsChanges(*slot, *draft);
        co_await api->updateSlot(socialId, slotId, std::move(changes));
    };
    const std::function<QString(const QString&)> lead = &AppLocalizations::roundDanceUpdateFailed;
    co_await runPlanCall(guard, call, lead);
}

// ---- the song length sheet ----

SocialCapBody::SocialCapBody(Scheduler& scheduler, const SocialTemplate& social, QWidget* parent)
    : QWidget(parent)
    , m_draft(socialCapDraft(social))
{
    // `social` is read only to build the draft, and no reference to it is kept; the later
    // callbacks work on m_draft alone.
    setObjectName(QStringLiteral("socialCapBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(hint(SocialTexts::capHint(), this));
    m_capRow = new ui::PlanToggleRow({}, this);
    m_capRow->setObjectName(QStringLiteral("socialCapRow"));
    layout->addWidget(m_capRow);
    m_play = new ui::PlanSlider(scheduler, {}, this);
    m_play->setObjectName(QStringLiteral("socialCapPlay"));
    layout->addWidget(m_play);
    m_fade = new ui::PlanSlider(scheduler, {}, this);
    m_fade->setObjectName(QStringLiteral("socialCapFade"));
    layout->addWidget(m_fade);
    refresh();
}

// Same cycle as in the dance sheet: the callbacks write m_draft and call this again. The sliders
// show only while the cap is on, and their values survive switching it off.
void SocialCapBody::refresh()
{
    m_capRow->setConfig({.icon = socialIcons::kTimer, .label = SocialTexts::capSwitch(), .value = m_draft.capOn,
                         .onChanged = [this](bool on) {
                             m_draft.capOn = on;
                             refresh();
                         }});
    m_play->setVisible(m_draft.capOn);
    m_fade->setVisible(m_draft.capOn);
    // The slider reports seconds; secondsToMs takes them back to the draft's milliseconds before
    // the next refresh() formats them.
    m_play->setConfig(playConfig(SocialTexts::playTime(), m_draft.playMs, [this](double seconds) {
        m_draft.playMs = secondsToMs(seconds);
        refresh();
    }));
    m_fade->setConfig(fadeConfig(m_draft.fadeMs, [this](double seconds) {
        m_draft.fadeMs = secondsToMs(seconds);
        refresh();
    }));
}

// Works like showDanceSettingsSheet but updates the social itself rather than one slot, so it
// changes the default length that dances set to inherit refer to.
QCoro::Task<> showSocialCapDialog(QWidget* view, PlanInputs inputs, Ptr<SocialTemplate> social)
{
    const QPointer<QWidget> guard(view);
    const std::shared_ptr<SocialsApi> api = inputs.socialsApi.value();
    if (!api || !social)
        co_return;
    auto draft = std::make_shared<SocialCapDraft>(socialCapDraft(*social));
    Scheduler& scheduler = inputs.scheduler;
    const auto build = [&scheduler, social, draft](ui::SheetRoute& route) -> QWidget* {
        auto* body = new SocialCapBody(scheduler, *social);
        // `body` is a raw pointer that is valid only while the sheet exists, which is why the copy
        // is made on the click and not after the await below.
        const auto keep = [body, draft] { *draft = body->draft(); };
        auto* frame = new ui::AppSheetFrame(AppLocalizations::playbackSongLength(), std::nullopt, socialIcons::kTimer, body,
                                            sheetActions(route, "capSheet", keep), &route);
        frame->setObjectName(QStringLiteral("socialCapSheet"));
        return frame;
    };
    const std::optional<bool> saved = co_await ui::showAppSheet<bool>(view, build);
    if (!saved || !*saved)
        co_return;
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        const QString socialId = QString::fromStdString(social->id());
        // Unlike the dance sheet, the changes come from the draft alone, without comparing it with
        // the stored social.
        SocialChanges changes = socialCapChanges(*draft);
        co_await api->updateSocial(socialId, std::move(changes));
    };
    const std::function<QString(const QString&)> lead = &SocialTexts::saveFailed;
    co_await runPlanCall(guard, call, lead);
}

} // namespace fc::screens
