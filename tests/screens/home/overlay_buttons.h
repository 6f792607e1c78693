#pragma once
// Pressing, as a user would, the button that reads a label in the topmost open overlay (alert, sheet
// or dialog) of a root view, or the entry of an open menu (its entries are painted rows, not buttons).

#include "ui/overlays/app_menu.h"
#include "ui/overlays/app_sheet.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace fc::test {

// False when no such button shows within `waitMs`.
inline bool pressInTopOverlay(QWidget& root, const QString& label, int waitMs = 5000)
{
    QPushButton* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            found = nullptr;
            QList<ui::ModalOverlay*> overlays = root.findChildren<ui::ModalOverlay*>(Qt::FindDirectChildrenOnly);
            for (auto it = overlays.rbegin(); it != overlays.rend() && !found; ++it) {
                if ((*it)->isClosed() || !(*it)->isVisible())
                    continue;
                for (auto* button : (*it)->findChildren<QPushButton*>())
                    if (button->isVisible() && button->text() == label)
                        found = button;
                break; // only the topmost
            }
            return found != nullptr;
        },
        waitMs);
    if (!shown)
        return false;
    QTest::mouseClick(found, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

// False when no open menu shows an enabled entry reading `label` within `waitMs`.
inline bool chooseInMenu(QWidget& root, const QString& label, int waitMs = 5000)
{
    ui::AppMenuEntry* found = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            found = nullptr;
            for (auto* entry : root.findChildren<ui::AppMenuEntry*>())
                if (entry->isVisible() && entry->isEnabled() && entry->item().label == label)
                    found = entry;
            return found != nullptr;
        },
        waitMs);
    if (!shown)
        return false;
    QTest::mouseClick(found, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace fc::test
