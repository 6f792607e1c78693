#pragma once
// The round editor as the root's page in the tests, until the plan list shows it: the page plays the
// plan list's part of handing the editor each new value of its round as the user's rounds arrive.
// With the library source picker open over the window, a row is clicked by its title.

#include "app/floorcast_app.h"
#include "plan_test_support.h"
#include "screens/plans/rounds_editor.h"
#include "ui/components/app_segmented_choice.h"
#include "ui/pickers/picker_list.h"

#include <QTest>

#include <optional>
#include <string>

namespace fc::test {

inline screens::RoundEditorView* showRoundEditor(app::FloorcastApp& root, const screens::RoundDanceInputs& inputs, const std::string& roundId,
                                                 bool sidePanelAllowed = false, std::optional<PlanFixRequest> fix = std::nullopt)
{
    root.setPage([inputs, roundId, sidePanelAllowed, fix](QWidget* host) -> QWidget* {
        auto* editor = new screens::RoundEditorView(inputs, inputs.plan.rounds.byId(roundId), sidePanelAllowed, fix, host);
        QObject::connect(&inputs.plan.rounds, &StateHolder::changed, editor, [editor, inputs, roundId] {
            if (const auto round = inputs.plan.rounds.byId(roundId))
                editor->setInputs(round, editor->sidePanelAllowed(), editor->fixRequest());
        });
        return editor;
    });
    settle();
    return root.findChild<screens::RoundEditorView*>();
}

// The library source picker open over `window`, if any.
inline QWidget* openPicker(const QWidget& window)
{
    for (auto* overlay : window.findChildren<ui::ModalOverlay*>())
        if (!overlay->isClosed())
            if (auto* picker = overlay->findChild<QWidget*>(QStringLiteral("librarySourcePicker")))
                return picker;
    return nullptr;
}

// Clicks the open picker's row of this title, in its folder list or (`playlists`) its playlist list;
// false when there is no such row.
inline bool clickPickerRow(const QWidget& window, const QString& title, bool playlists = false)
{
    QWidget* picker = openPicker(window);
    if (!picker)
        return false;
    if (playlists) {
        QAbstractButton* mode = picker->findChild<ui::AppSegmentedChoice*>(QStringLiteral("pickerMode"))->segment(1);
        QTest::mouseClick(mode, Qt::LeftButton, {}, mode->rect().center());
        settle();
    }
    auto* list = picker->findChild<ui::PickerListView*>(playlists ? QStringLiteral("pickerPlaylists") : QStringLiteral("pickerList"));
    for (int i = 0; list && i < list->pickerModel()->rowCount(); ++i) {
        const QModelIndex index = list->pickerModel()->index(i);
        if (index.data().toString() != title)
            continue;
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        settle();
        return true;
    }
    return false;
}

} // namespace fc::test
