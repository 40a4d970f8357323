#pragma once

class QDialog;
class QDialogButtonBox;

namespace quorfw {

// The OK (control 1, the default button) and Cancel (control 2) buttons of a dialog, with
// their texts, wired to the dialog's accept() and reject(); the caller places the box.
[[nodiscard]] QDialogButtonBox* MakeOkCancelButtons(QDialog& dialog);

}  // namespace quorfw
