// The picker's list as assistive technology sees it: a painted list whose rows are its items, each
// named by its title and described by its second line. A row that can be chosen is pressed as a
// click chooses it (a folder opens, a source is picked); section headers and the empty hint are text.
#include "ui/components/access/component_accessibility.h"
#include "ui/components/access/painted_list_access.h"
#include "ui/pickers/picker_list.h"

#include <QPointer>

namespace fc::ui {

namespace {

QAccessibleInterface* pickerListAccessible(const QString&, QObject* object)
{
    auto* view = qobject_cast<PickerListView*>(object);
    if (!view)
        return nullptr;
    const QPointer<PickerListView> list(view);
    return new PaintedListAccessible(
        view, {.count = [list] { return list ? list->pickerModel()->rowCount() : 0; },
               .item = [list](int row) {
                   const QModelIndex index = list->pickerModel()->index(row);
                   const PickerEntry* entry = list->pickerModel()->entry(row);
                   return PaintedItem{.name = index.data(Qt::DisplayRole).toString(),
                                      .description = index.data(PickerListModel::SubtitleRole).toString(),
                                      .viewportRect = list->visualRect(index),
                                      .choosable = entry && entry->kind != PickerEntryKind::sectionHeader
                                          && entry->kind != PickerEntryKind::emptyHint};
               },
               .press = [list](int row) { if (list) list->choose(row); },
               .focusedItem = [list] { return list ? list->currentIndex().row() : -1; },
               .itemAt = [list](QPoint at) { return list ? list->indexAt(at).row() : -1; }});
}

} // namespace

void installPickerListAccessibility()
{
    addAccessibleFactory(pickerListAccessible);
}

} // namespace fc::ui
