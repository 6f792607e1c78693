#pragma once
// The real Qt file dialog a picker opens, driven as a user drives it: found among the application's
// windows, an item selected in it, then its Open (or Choose) or Cancel button pressed with the mouse.

#include <QString>

class QFileDialog;

namespace fc::test {

// The file dialog on screen, or null.
QFileDialog* shownFileDialog();
// Selects `path` (a file or folder that exists) in the dialog and presses its accept button. False
// when nothing was selected or no enabled accept button is there.
bool acceptFileDialog(QFileDialog* dialog, const QString& path);
// Presses the dialog's Cancel button.
bool cancelFileDialog(QFileDialog* dialog);

} // namespace fc::test
