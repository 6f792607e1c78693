#include "file_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace fc::test {

QFileDialog* shownFileDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

namespace {

QPushButton* dialogButton(QFileDialog* dialog, QDialogButtonBox::StandardButton which)
{
    auto* box = dialog ? dialog->findChild<QDialogButtonBox*>() : nullptr;
    return box ? box->button(which) : nullptr;
}

} // namespace

bool acceptFileDialog(QFileDialog* dialog, const QString& path)
{
    auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
    auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
    if (!list || !model)
        return false;
    // As a user picks it: the dialog goes to the item's folder, the item is clicked in the folder's
    // list once the dialog has read the folder (on a thread of its own), and the accept button is
    // pressed once the dialog has taken the item.
    const QFileInfo item(path);
    dialog->setDirectory(item.absolutePath());
    QModelIndex index;
    const auto listed = [&] {
        index = model->index(item.absoluteFilePath());
        return index.isValid() && !list->visualRect(index).isEmpty();
    };
    if (!QTest::qWaitFor(listed, 5000))
        return false;
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    QPushButton* accept = dialogButton(dialog, QDialogButtonBox::Open);
    if (!accept || !QTest::qWaitFor([&] { return accept->isEnabled(); }, 5000))
        return false;
    QTest::mouseClick(accept, Qt::LeftButton);
    return true;
}

bool cancelFileDialog(QFileDialog* dialog)
{
    QPushButton* cancel = dialogButton(dialog, QDialogButtonBox::Cancel);
    if (!cancel)
        return false;
    QTest::mouseClick(cancel, Qt::LeftButton);
    return true;
}

} // namespace fc::test
