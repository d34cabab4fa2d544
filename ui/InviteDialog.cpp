/*
 * Shows a game code without blocking the caller, and signals when the player gives up waiting. The
 * same dialog serves again: showCode replaces the code and brings the window forward. Cancel, Esc
 * and the close box all pass through reject to done, which emits cancelled unless closeQuietly
 * began the close.
 */
#include "ui/InviteDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Texts.h"

namespace vexmoor::ui {

InviteDialog::InviteDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("inviteDialog"));
    setWindowTitle(caption(Caption::InviteTitle));
    auto* prompt = new QLabel(caption(Caption::InvitePrompt), this);
    prompt->setObjectName(QStringLiteral("invitePrompt"));
    prompt->setWordWrap(true);

    code_ = new QLabel(this);
    code_->setObjectName(QStringLiteral("gameCode"));
    code_->setAlignment(Qt::AlignCenter);
    QFont big = code_->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    big.setStyleHint(QFont::Monospace);
    big.setFamily(QStringLiteral("monospace"));
    code_->setFont(big);
    // Read, selected and copied by keys as by mouse; a screen reader reads
    // it by its name when it takes the focus, which it does first.
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code_->setFocusPolicy(Qt::StrongFocus);
    code_->setAccessibleName(caption(Caption::GameCodeName));
    prompt->setBuddy(code_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancel = buttons->addButton(caption(Caption::CancelInvitation), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelInvitation"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(code_);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void InviteDialog::showCode(const QString& code)
{
    code_->setText(code);
    // The accessible name is a fixed caption that stands in for the label's text, so the code
    // itself goes in the description.
    code_->setAccessibleDescription(code);
    show();
    raise();
    activateWindow();
    code_->setFocus();
}

void InviteDialog::closeQuietly()
{
    // reject runs done before it returns, so the flag covers this one close; left set, it would
    // silence the player's next Cancel.
    closingQuietly_ = true;
    reject();
    closingQuietly_ = false;
}

void InviteDialog::done(int result)
{
    // The base call comes first, so a handler of cancelled finds the dialog already hidden.
    QDialog::done(result);
    if (!closingQuietly_)
        emit cancelled();
}

}  // namespace vexmoor::ui
