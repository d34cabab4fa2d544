/*
 * Asks for one name in a single-line box; the text lives only in that box, so a caller reads it
 * back through textValue() and must look at the dialog's result to tell OK from Cancel.
 */
#include "NameDialog.h"
#include "Texts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexmoor::ui {

namespace {

// Wide enough for the title in both languages, with the name of the
// computer that a window manager adds to a window from another one.
constexpr int kMinimumWidth = 380;

}  // namespace

NameDialog::NameDialog(const QString& current, int maxLength, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NameDialog"));
    setWindowTitle(caption(Caption::PlayerNameTitle));

    prompt_ = new QLabel(caption(Caption::PlayerNamePrompt), this);
    prompt_->setWordWrap(true);
    edit_ = new QLineEdit(current, this);
    edit_->setObjectName(QStringLiteral("PlayerName"));
    // Also cuts a longer name already in the box: with maxLength 5, "Marijke" becomes "Marij".
    edit_->setMaxLength(maxLength);
    edit_->setMinimumWidth(240);
    prompt_->setBuddy(edit_);
    // The ampersand only marks the Alt letter in the label, so it is taken out of what a screen
    // reader gets.
    edit_->setAccessibleName(caption(Caption::PlayerNamePrompt).remove(QLatin1Char('&')));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(caption(Caption::Ok), QDialogButtonBox::AcceptRole);
    buttons->addButton(caption(Caption::Cancel), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(kMinimumWidth);
    // With the whole name selected, the first key typed replaces it.
    edit_->selectAll();
    edit_->setFocus();
}

// The text as typed, neither trimmed nor checked; it may be empty.
QString NameDialog::textValue() const { return edit_->text(); }

// The length limit holds here too, and the selection made by the constructor is lost, so typing
// then adds to the text.
void NameDialog::setTextValue(const QString& text) { edit_->setText(text); }

}  // namespace vexmoor::ui
