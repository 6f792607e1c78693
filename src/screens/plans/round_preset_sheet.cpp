/*
 * Matches the dances of a preset with music sources in a sheet, then turns the result into a round
 * on the server. createRoundFromPreset drives it: it opens the sheet, waits for it to close, and
 * sends the round and its dances as separate requests. The sheet and the waiting coroutine share
 * one PresetMatchChoices, so what was picked can still be read once the sheet has closed. Inside
 * the sheet, pick changes one choice and redraw carries the choices over to the rows. Rows, dances
 * and sources are matched by index alone, so their order must stay the same.
 */
#include "screens/plans/round_preset_sheet.h"

#include "l10n/app_localizations.h"
#include "l10n/round_texts.h"
#include "screens/home/room_parts.h"
#include "screens/plans/plan_dialogs.h"
#include "screens/plans/round_rules.h"
#include "screens/plans/rounds_controls.h"
#include "screens/queue/settings/queue_sheet_controls.h"
#include "services/plans/plan_apis.h"
#include "services/rest/humanize_error.h"
#include "ui/components/access/component_accessibility.h"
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
using L = l10n::AppLocalizations;
using RT = l10n::RoundTexts;

namespace {

QPushButton* presetSheetButton(const QString& label, const QString& variant, const char* name, QWidget* parent)
{
    QPushButton* button = room_parts::glyphButton(label, std::nullopt, variant, false, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(label);
    return button;
}

} // namespace

// ---- a round from a competition preset ----

struct PresetMatchSheet::Row {
    // Plain pointers: the widgets belong to their Qt parents (the box to the sheet, the others to
    // the box), so a Row deletes nothing.
    QWidget* box = nullptr;
    // Stands in for `icon` and `label` when the row has no source label; redraw shows either the
    // pill or those two.
    ui::AppPill* anySong = nullptr;
    QLabel* icon = nullptr;
    ui::ElidedLabel* label = nullptr;
    QLabel* note = nullptr;
    QPushButton* choose = nullptr;
};

// Builds the fixed parts of the rows: names, tempos, fonts and colours. What depends on a choice
// (source, note, button caption) is left blank or provisional here and is set by redraw.
PresetMatchSheet::PresetMatchSheet(RoundDanceInputs inputs, RoundPreset preset, std::shared_ptr<PresetMatchChoices> choices,
                                   QWidget* parent)
    : QWidget(parent)
    , m_inputs(inputs)
    , m_preset(std::move(preset))
    , m_choices(std::move(choices))
{
    setObjectName(QStringLiteral("presetMatchSheet"));
    const ui::AppTheme& theme = ui::themeOf(parent);
    const quint32 warning = ui::AppStatusColors::of(theme).warning;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (std::size_t i = 0; i < m_preset.dances.size(); ++i) {
        const RoundPresetDance& dance = m_preset.dances[i];
        // Dividers go between rows, not above the first: three dances get two.
        if (i > 0)
            column->addWidget(new ui::PlanSectionDivider(this));
        auto row = std::make_shared<Row>();
        row->box = new QWidget(this);
        row->box->setObjectName(QStringLiteral("presetRow-%1").arg(i));
        row->box->setAccessibleName(dance.name);
        auto* line = new QHBoxLayout(row->box);
        line->setContentsMargins(0, 10, 0, 10);
        line->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);

        auto* first = new QHBoxLayout;
        first->setSpacing(8);
        ui::TextStyle nameStyle = theme.text.titleSmall;
        nameStyle.weight = 700;
        first->addWidget(new ui::ElidedLabel(dance.name, nameStyle, theme.colors.onSurface, row->box), 1);
        // The tempo is rounded for display, so 127.6 reads 128; createRoundFromPreset sends the
        // unrounded value. A dance without a target gets no tempo label.
        if (dance.targetBpm) {
            const ui::TextStyle mono = theme.textStyles ? theme.textStyles->monoSmall : theme.text.labelMedium;
            auto* bpm = new QLabel(bidiIsolateValue(int(std::lround(*dance.targetBpm))), row->box);
            bpm->setObjectName(QStringLiteral("presetBpm"));
            bpm->setTextFormat(Qt::PlainText);
            bpm->setFont(mono.font());
            bpm->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSurfaceVariant)));
            first->addWidget(bpm);
        }
        texts->addLayout(first);

        auto* second = new QHBoxLayout;
        second->setSpacing(6);
        row->anySong = new ui::AppPill({.label = RT::anySong(), .icon = roundIcons::kShuffle, .tone = ui::AppPillTone::warning,
                                        .color = std::nullopt, .onTap = {}, .tooltip = RT::anySongTip(), .dense = false, .dot = false},
                                       row->box);
        row->icon = new QLabel(row->box);
        ui::markDecorative(row->icon); // an icon font's glyph, set with the row's source
        QFont glyphs(QStringLiteral("Material Icons"));
        glyphs.setPixelSize(18);
        row->icon->setFont(glyphs);
        row->icon->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSurfaceVariant)));
        row->label = new ui::ElidedLabel(QString(), theme.text.bodyMedium, theme.colors.onSurface, row->box);
        row->label->setObjectName(QStringLiteral("presetSource"));
        second->addWidget(row->anySong);
        second->addWidget(row->icon);
        second->addWidget(row->label, 1);
        // Matters when the label is hidden: the stretch then takes the spare width, and the pill
        // stays at the leading edge. When the label shows, its stretch factor of 1 takes that
        // width instead.
        second->addStretch(0);
        texts->addLayout(second);

        row->note = new QLabel(row->box);
        row->note->setObjectName(QStringLiteral("presetNote"));
        // Set explicitly, since a QLabel left on automatic format would render text that looks
        // like markup as rich text.
        row->note->setTextFormat(Qt::PlainText);
        row->note->setWordWrap(true);
        row->note->setFont(theme.text.bodySmall.font());
        row->note->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(warning)));
        texts->addWidget(row->note);
        line->addLayout(texts, 1);

        row->choose = room_parts::glyphButton(RT::chooseFolder(), std::nullopt, QStringLiteral("text"), false, row->box);
        row->choose->setObjectName(QStringLiteral("presetChoose"));
        // The rows' buttons share the same captions, so the dance's name is what tells them apart
        // for a screen reader.
        row->choose->setAccessibleDescription(dance.name);
        // Captured by value below, because the click comes long after the loop variable is gone.
        const int index = int(i);
        connect(row->choose, &QPushButton::clicked, this, [this, index] { startDetached(pick(index), QStringLiteral("preset pick")); });
        line->addWidget(row->choose, 0, Qt::AlignVCenter);
        column->addWidget(row->box);
        m_rows.push_back(std::move(row));
    }
    m_unmatched = new QLabel(this);
    m_unmatched->setObjectName(QStringLiteral("presetUnmatched"));
    m_unmatched->setTextFormat(Qt::PlainText);
    m_unmatched->setWordWrap(true);
    m_unmatched->setFont(theme.text.bodySmall.font());
    m_unmatched->setStyleSheet(QStringLiteral("color: %1;").arg(room_parts::css(theme.colors.onSurfaceVariant)));
    column->addSpacing(8);
    column->addWidget(m_unmatched);
    // The labels follow the library and the playlists; the proposals stay as they were made.
    connect(&m_inputs.plan.library, &StateHolder::changed, this, [this] { redraw(); });
    connect(&m_inputs.plan.playlists, &StateHolder::changed, this, [this] { redraw(); });
    // Comes last: redraw writes to the finished rows and to m_unmatched, so both must exist by
    // now.
    redraw();
}

// Null for an index outside the rows; noteLabel and chooseButton keep the same rule.
QWidget* PresetMatchSheet::row(int index) const { return index >= 0 && index < rowCount() ? m_rows[std::size_t(index)]->box : nullptr; }

// The whole source label, even where the row shows it shortened. None for a bad index or a row in
// its "any song" form. The pill is asked with isVisibleTo, not isVisible, so the answer also holds
// while the sheet itself is not on screen.
std::optional<QString> PresetMatchSheet::sourceText(int index) const
{
    if (index < 0 || index >= rowCount() || m_rows[std::size_t(index)]->anySong->isVisibleTo(this))
        return std::nullopt;
    return m_rows[std::size_t(index)]->label->fullText();
}

QLabel* PresetMatchSheet::noteLabel(int index) const
{
    return index >= 0 && index < rowCount() ? m_rows[std::size_t(index)]->note : nullptr;
}

QPushButton* PresetMatchSheet::chooseButton(int index) const
{
    return index >= 0 && index < rowCount() ? m_rows[std::size_t(index)]->choose : nullptr;
}

// Brings the rows and the summary line in step with the choices, and changes no choice itself. It
// can run at any time after construction, and does so on library and playlist changes and after a
// pick.
void PresetMatchSheet::redraw()
{
    const Ptr<protocol::Library> library = m_inputs.plan.library.value();
    const auto& playlists = m_inputs.plan.playlists.list();
    // Bounded by the shorter list, so neither rows nor sources are read past their end.
    for (std::size_t i = 0; i < m_rows.size() && i < m_choices->sources.size(); ++i) {
        Row& row = *m_rows[i];
        const Ptr<protocol::RoundSlotSource>& source = m_choices->sources[i];
        // The label decides the row's form: without one it shows "any song", whether there is no
        // source or presetSourceLabel finds no text for it.
        const std::optional<QString> label = source ? presetSourceLabel(*source, library.get(), playlists) : std::nullopt;
        row.anySong->setVisible(!label);
        row.icon->setVisible(label.has_value());
        row.label->setVisible(label.has_value());
        if (label) {
            // `source` is not null here, as a label is only looked up for a source. Anything but a
            // playlist gets the folder glyph.
            const bool playlist = dynamic_cast<const protocol::RoundSlotSourcePlaylist*>(source.get()) != nullptr;
            row.icon->setText(QString(QChar(playlist ? roundIcons::kPlaylist : roundIcons::kFolder)));
            row.label->setFullText(*label);
        }
        const std::optional<QString> note = m_choices->note(i);
        row.note->setVisible(note.has_value());
        // Emptied when there is no note, so the hidden label does not keep an old one.
        row.note->setText(note.value_or(QString()));
        const QString button = label ? RT::change() : RT::chooseFolder();
        row.choose->setText(button);
        row.choose->setAccessibleName(button);
        // Source and note are read as one sentence pair: label "Waltzes" with note "Few songs"
        // gives "Waltzes. Few songs", and without a note just "Waltzes".
        row.box->setAccessibleDescription(label ? *label + (note ? QStringLiteral(". ") + *note : QString())
                                                : RT::anySong() + (note ? QStringLiteral(". ") + *note : QString()));
    }
    const int unmatched = m_choices->anySongCount();
    m_unmatched->setVisible(unmatched > 0);
    m_unmatched->setText(unmatched > 0 ? L::presetMatchUnmatched(unmatched) : QString());
}

// Opens the picker at the row's present source and stores what was picked. An index outside the
// rows does nothing.
QCoro::Task<> PresetMatchSheet::pick(int index)
{
    if (index < 0 || index >= rowCount())
        co_return;
    // The sheet can be deleted while the picker is open, so `self` is tested after the wait,
    // before any member is touched.
    const QPointer<PresetMatchSheet> self(this);
    const Ptr<protocol::Library> library = m_inputs.plan.library.value();
    std::optional<ui::LibrarySourcePick> start =
        roundSourceToPick(library.get(), m_inputs.plan.playlists.list(), m_choices->sources[std::size_t(index)].get());
    ui::LibrarySourcePickerConfig config = ui::LibrarySourcePickerConfig::presetMatch(m_preset.dances[std::size_t(index)].name);
    ui::LibrarySourcePickerInputs picker = m_inputs.picker;
    const std::optional<ui::LibrarySourcePick> picked = co_await ui::showLibrarySourcePicker(this, picker, std::move(config), std::move(start));
    // A null source means there is nothing to store: the row keeps the choice it had.
    const Ptr<protocol::RoundSlotSource> source = presetSourceFromPick(picked);
    if (!self || !source)
        co_return;
    m_choices->choose(std::size_t(index), source);
    // Needed here, since a changed choice raises no signal that would redraw the rows.
    redraw();
}

namespace {

using PresetSources = std::vector<Ptr<protocol::RoundSlotSource>>;

// The sheet's choices once "Create round" closed it; none when it was closed any other way.
QCoro::Task<std::optional<PresetSources>> showPresetMatchSheet(QWidget* view, RoundDanceInputs inputs, RoundPreset preset)
{
    // The matches are made once, now; the sheet reads the labels as it draws them.
    auto choices = std::make_shared<PresetMatchChoices>(PresetMatchChoices::open(preset, inputs.plan.library.value()));
    // Captures copies, as the builder is handed over to the sheet code. The copy of `choices` is a
    // shared pointer, so the body edits the same object that is read after the sheet closes.
    std::function<QWidget*(ui::SheetRoute&)> build = [=](ui::SheetRoute& route) -> QWidget* {
        auto* body = new PresetMatchSheet(inputs, preset, choices, &route);
        auto* cancel = presetSheetButton(L::cancelButton(), QStringLiteral("text"), "presetCancel", &route);
        auto* create = presetSheetButton(RT::createRound(), QString(), "presetCreate", &route);
        QObject::connect(cancel, &QAbstractButton::clicked, &route, [&route] { route.dismiss(); });
        // Only the presence of a value counts below, not that it is true; dismissing gives none.
        QObject::connect(create, &QAbstractButton::clicked, &route, [&route] { route.close(QVariant(true)); });
        auto* frame = new ui::AppSheetFrame(preset.name, RT::presetSubtitle(), roundIcons::kSparkle, body, {cancel, create}, &route);
        frame->setObjectName(QStringLiteral("presetMatchSheetFrame"));
        return frame;
    };
    const std::optional<QVariant> closed = co_await ui::showAppSheetValue(view, std::move(build));
    if (!closed)
        co_return std::nullopt;
    // Read from the shared choices, not from the sheet's widgets, which need not exist any more.
    co_return choices->sources;
}

} // namespace

// Gives a null round when there is no API, when the sheet is closed without "Create round", or
// when `view` is deleted while the sheet is open; in these cases no request is sent.
QCoro::Task<Ptr<RoundTemplate>> createRoundFromPreset(QWidget* view, RoundDanceInputs inputs, RoundPreset preset)
{
    const QPointer<QWidget> guard(view);
    // Holding the shared pointer keeps this API object alive through the waits, even if the holder
    // takes another value meanwhile.
    const std::shared_ptr<RoundsApi> api = inputs.plan.roundsApi.value();
    if (!api)
        co_return {};
    const std::optional<PresetSources> chosen = co_await showPresetMatchSheet(view, inputs, preset);
    if (!chosen || !guard)
        co_return {};
    Ptr<RoundTemplate> created;
    // One request after the other, so the server appends the dances in the preset's order.
    const std::function<QCoro::Task<>()> call = [&]() -> QCoro::Task<> {
        const QString name = preset.name;
        // Assigned once, before the dances are added: the caller gets the round as createRound
        // returned it, not one read again with its dances.
        created = co_await api->createRound(name);
        const QString roundId = QString::fromStdString(created->id());
        for (std::size_t i = 0; i < preset.dances.size() && i < chosen->size(); ++i) {
            const QString label = preset.dances[i].name;
            // May be null for a dance left without a source; the slot is added all the same, so
            // the round keeps the preset's dances.
            const Ptr<protocol::RoundSlotSource> source = (*chosen)[i];
            const std::optional<double> targetBpm = preset.dances[i].targetBpm;
            co_await api->addSlot(roundId, label, source, targetBpm);
        }
    };
    const std::function<QString(const QString&)> lead = &L::planCreateFailed;
    // `call` is a named local for a reason: its coroutine reaches the captures through the lambda,
    // and they refer to locals of this frame. Both must last until this wait ends.
    co_await runPlanCall(guard, call, lead);
    co_return created;
}

} // namespace fc::screens
