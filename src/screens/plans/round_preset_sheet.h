#pragma once
// A round made from a competition preset: the sheet that proposes a source for each of the preset's
// dances (the user may choose another), and the creation of the round with its dances in order.

#include "protocol/plan_templates.h"
#include "screens/plans/round_presets.h"
#include "screens/plans/rounds_slot_card.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace fc::screens {

// ---- a round from a competition preset ----

// Opens the preset match sheet over `view`, then creates the round under the preset's name and adds
// its dances one after another in the preset's order (each with its name as the label, the chosen
// source and the preset's tempo, if any). Completes with the created round as it was before its
// dances, also when adding a dance failed (the dances before it stay); none when the sheet was
// closed without "Create round", without a signed-in user, or when the round itself could not be
// created. A failure shows "Couldn't create the plan. <reason>".
QCoro::Task<protocol::Ptr<protocol::RoundTemplate>> createRoundFromPreset(QWidget* view, RoundDanceInputs inputs, RoundPreset preset);

// The body of the preset match sheet (object name "presetMatchSheet"): one row per preset dance with
// its tempo, its source and the note on its proposal, a button to choose another source, and the
// count of dances that play any song. `choices` is what "Create round" hands on.
class PresetMatchSheet final : public QWidget {
    Q_OBJECT
public:
    PresetMatchSheet(RoundDanceInputs inputs, RoundPreset preset, std::shared_ptr<PresetMatchChoices> choices,
                     QWidget* parent = nullptr);

    const PresetMatchChoices& choices() const { return *m_choices; }
    int rowCount() const { return int(m_rows.size()); }
    QWidget* row(int index) const;
    // The row's source text: none while it plays any song.
    std::optional<QString> sourceText(int index) const;
    QLabel* noteLabel(int index) const;
    QPushButton* chooseButton(int index) const;
    QLabel* unmatchedNote() const { return m_unmatched; }

    // Lets the user choose another source for dance `index` in the library source picker.
    QCoro::Task<> pick(int index);

private:
    struct Row;
    void redraw();

    RoundDanceInputs m_inputs;
    RoundPreset m_preset;
    std::shared_ptr<PresetMatchChoices> m_choices;
    std::vector<std::shared_ptr<Row>> m_rows;
    QLabel* m_unmatched;
};

} // namespace fc::screens
