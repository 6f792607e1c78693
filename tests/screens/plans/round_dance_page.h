/*
 * Builds a scrolling column for one round: the pill layout at item 0, one row per slot after it
 * and a stretch at the end. The constructor sets up the column, connects refresh() to the rounds
 * holder's changed signal and calls it once for the first fill. Each refresh() looks the round up
 * by id, makes both pills anew and reuses the rows whose slot id is still in the round. A pointer
 * to such a row therefore stays valid across a push, while a pointer to a pill does not.
 */
#pragma once
// A stand-in for the round editor in the tests: one round's two pills and its dance rows, following
// the rounds holder as the editor will (rows kept by dance id, given the new round on each push).

#include "screens/plans/rounds_controls.h"
#include "screens/plans/rounds_dialogs.h"
#include "screens/plans/rounds_slot_card.h"
#include "ui/components/app_pill.h"
#include "util/detached_task.h"

#include <QBoxLayout>
#include <QPointer>
#include <QScrollArea>

#include <map>

namespace fc::test {

class RoundDancePage final : public QScrollArea {
public:
    RoundDancePage(screens::RoundDanceInputs inputs, std::string roundId, QWidget* parent)
        : QScrollArea(parent)
        , m_inputs(inputs)
        , m_roundId(std::move(roundId))
    {
        setObjectName(QStringLiteral("roundDancePage"));
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(this);
        m_column = new QVBoxLayout(content);
        m_column->setContentsMargins(16, 16, 16, 16);
        m_column->setSpacing(8);
        m_pills = new QHBoxLayout;
        m_pills->setSpacing(8);
        m_column->addLayout(m_pills);
        m_column->addStretch(1);
        setWidget(content);
        connect(&inputs.plan.rounds, &StateHolder::changed, this, [this] { refresh(); });
        refresh();
    }

    screens::SlotRow* row(int index) const
    {
        // Item 0 is the pill layout, so row 0 is item 1. The closing stretch has no widget, so the
        // index after the last row gives null, which ends the loop in refresh().
        auto* item = m_column->itemAt(1 + index);
        return item ? qobject_cast<screens::SlotRow*>(item->widget()) : nullptr;
    }
    ui::AppEditableChip* fadePill() const { return m_fadePill; }
    ui::AppEditableChip* breakPill() const { return m_breakPill; }

private:
    void refresh()
    {
        const auto round = m_inputs.plan.rounds.byId(m_roundId);
        // While the holder has no such round, the last contents stay as they are.
        if (!round)
            return;
        // The click handlers capture the round, so pills kept from the last refresh would open
        // their dialogs on old values.
        delete m_fadePill;
        delete m_breakPill;
        // Takes out the stretch of the last refresh, which would otherwise pile up.
        while (QLayoutItem* left = m_pills->takeAt(0))
            delete left;
        m_fadePill = screens::makeRoundPill(screens::roundFadePillLook(*round), [this, round] {
            startDetached(screens::showRoundFadeDialog(this, m_inputs, round), QStringLiteral("round play time"));
        }, widget());
        m_breakPill = screens::makeRoundPill(screens::roundDefaultBreakPillLook(*round), [this, round] {
            startDetached(screens::showRoundDefaultBreakDialog(this, m_inputs, round), QStringLiteral("default break"));
        }, widget());
        m_pills->addWidget(m_fadePill);
        m_pills->addWidget(m_breakPill);
        m_pills->addStretch(1);
        std::map<std::string, screens::SlotRow*> kept;
        for (int i = 0; auto* existing = row(i); ++i)
            kept[existing->slot().id()] = existing;
        // Only the layout lets go of the rows; they remain children of the content widget and go
        // back in below in the new slot order.
        for (auto& [id, existing] : kept)
            m_column->removeWidget(existing);
        int index = 0;
        for (const auto& slot : round->slotList()) {
            screens::SlotRow* shown = nullptr;
            if (auto found = kept.find(slot->id()); found != kept.end()) {
                shown = found->second;
                kept.erase(found);
                shown->setInputs(round, slot, index);
            } else {
                shown = new screens::SlotRow(m_inputs, round, slot, index, widget());
            }
            m_column->insertWidget(1 + index, shown);
            ++index;
        }
        // What is left in the map has no slot in the new round.
        for (auto& [id, gone] : kept)
            delete gone;
    }

    screens::RoundDanceInputs m_inputs;
    std::string m_roundId;
    QVBoxLayout* m_column;
    QHBoxLayout* m_pills;
    ui::AppEditableChip* m_fadePill = nullptr;
    ui::AppEditableChip* m_breakPill = nullptr;
};

} // namespace fc::test
