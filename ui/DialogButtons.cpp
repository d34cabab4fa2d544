/*
 * Builds a dialog's OK and Cancel row, wired to its accept and reject; placing the returned box in
 * a layout is left to the caller.
 */
#include "DialogButtons.h"
#include "Texts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

namespace vexmoor::ui {

OkCancel okCancelButtons(QDialog* dialog)
{
    // The dialog owns the box and the box its buttons, so both returned pointers die with the
    // dialog.
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(caption(Caption::Ok), QDialogButtonBox::AcceptRole);
    buttons->addButton(caption(Caption::Cancel), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return {buttons, ok};
}

}  // namespace vexmoor::ui
