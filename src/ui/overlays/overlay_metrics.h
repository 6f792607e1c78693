#pragma once
// Sizes the overlay and the dialogs made over it share.

namespace fc::ui {

// The widest a dialog (a prompt, an alert) is drawn: the overlay lays a dialog out no wider.
inline constexpr int kDialogMaxWidth = 560;

} // namespace fc::ui
