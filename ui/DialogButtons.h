#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;

namespace vexmoor::ui {

// The buttons of a dialog that asks for one thing: "OK", the default that
// Enter presses, accepts it; "Cancel" (and Esc) rejects it.
struct OkCancel {
    QDialogButtonBox* box;
    QPushButton* ok;
};
OkCancel okCancelButtons(QDialog* dialog);

}  // namespace vexmoor::ui
