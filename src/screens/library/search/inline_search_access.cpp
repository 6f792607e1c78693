// The search results as assistive technology sees them: a list whose items are the rows, each
// folder or song named by its title and described by its second line, the notice and section
// labels as plain text.
#include "screens/library/search/inline_search_results.h"
#include "ui/components/access/component_accessibility.h"
#include "ui/components/access/painted_list_access.h"

#include <QPointer>

namespace fc::screens {

namespace {

QAccessibleInterface* inlineSearchAccessibleFactory(const QString&, QObject* object)
{
    auto* view = qobject_cast<InlineSearchList*>(object);
    if (!view)
        return nullptr;
    const QPointer<InlineSearchList> list(view);
    return new ui::PaintedListAccessible(
        view, {.count = [list] { return list ? int(list->rows().size()) : 0; },
               .item = [list](int row) {
                   return ui::PaintedItem{.name = list->rowTitle(row),
                                          .description = list->rowSubtitle(row),
                                          .viewportRect = list->viewportRect(row).toAlignedRect(),
                                          .choosable = list->activatable(row)};
               },
               .press = [list](int row) { if (list) list->activate(row); },
               .focusedItem = [list] { return list ? list->focusedRow() : -1; },
               .itemAt = {}});
}

} // namespace

void installInlineSearchAccessibility()
{
    static const bool installed = [] {
        ui::addAccessibleFactory(inlineSearchAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace fc::screens
