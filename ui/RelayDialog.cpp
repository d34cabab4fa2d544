#include "RelayDialog.h"
#include "DialogButtons.h"
#include "Texts.h"

#include "chat/InertText.h"
#include "relay/RelayAddress.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexmoor::ui {

namespace {

constexpr int kMaxAddressLength = 255;

QLabel* quietLine(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

RelayDialog::RelayDialog(const QString& chosen, const std::optional<QString>& environment, Check check,
                         QWidget* parent)
    : QDialog(parent), check_(std::move(check))
{
    setObjectName(QStringLiteral("RelayDialog"));
    setWindowTitle(caption(Caption::RelayTitle));

    prompt_ = new QLabel(caption(Caption::RelayPrompt), this);
    edit_ = new QLineEdit(chosen, this);
    edit_->setObjectName(QStringLiteral("RelayAddress"));
    edit_->setMaxLength(kMaxAddressLength);
    edit_->setMinimumWidth(300);
    prompt_->setBuddy(edit_);
    edit_->setAccessibleName(caption(Caption::RelayPrompt).remove(QLatin1Char('&')));
    hint_ = quietLine(caption(Caption::RelayHint).arg(relay::kRelayPort), "RelayHint", this);
    hint_->setEnabled(false);  // a quiet line, not a warning
    fault_ = quietLine(QString(), "RelayFault", this);

    const OkCancel buttons = okCancelButtons(this);
    ok_ = buttons.ok;

    auto* layout = new QVBoxLayout(this);
    // Its size follows what it holds: the line that says what is wrong
    // comes and goes as the player types, and the wrapped lines keep their
    // whole height.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(prompt_);
    layout->addWidget(edit_);
    layout->addWidget(fault_);
    layout->addWidget(hint_);
    // The environment's text as it was set: shown inert, whatever it holds.
    if (environment) {
        layout->addWidget(quietLine(caption(Caption::RelayFromEnvironment).arg(chat::inertLine(*environment)),
                                    "RelayFromEnvironment", this));
    }
    layout->addWidget(buttons.box);

    connect(edit_, &QLineEdit::textChanged, this, [this] { checkTyped(); });
    checkTyped();
    edit_->selectAll();
    edit_->setFocus();
}

QString RelayDialog::textValue() const { return edit_->text(); }
QString RelayDialog::checkText() const { return fault_->text(); }

// The box's description is what a screen reader reads beside its name: the
// fault while there is one, else the hint.
void RelayDialog::checkTyped()
{
    const std::optional<net::AddressFault> fault = check_(edit_->text().toStdString());
    const QString said = fault ? caption(Caption::RelayNotAddress).arg(typedFaultText(*fault)) : QString();
    fault_->setText(said);
    fault_->setVisible(fault.has_value());
    ok_->setEnabled(!fault);
    const QString description = fault ? said : hint_->text();
    if (edit_->accessibleDescription() != description)
        edit_->setAccessibleDescription(description);
}

}  // namespace vexmoor::ui
