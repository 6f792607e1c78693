#pragma once
// The keyboard shortcuts sheet: a standard sheet (at most 480 wide) listing the playback keys, the
// same keys the application's key handler acts on.

#include <qcoro/qcorotask.h>

class QWidget;

namespace fc::ui {

inline constexpr int kShortcutsSheetMaxWidth = 480;

// Opens the sheet on `context`'s window; completes when it closes.
QCoro::Task<> showShortcutsSheet(QWidget* context);

} // namespace fc::ui
