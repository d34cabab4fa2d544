#pragma once

#include "net/PartnerAddress.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexmoor::ui {

// "Relay instellen": the address of the relay where partners meet by game
// code. The edit box holds the relay chosen; what is typed is checked at
// each key, and text that is no address says why beside the box (and to a
// screen reader, as the box's description) and cannot be confirmed. Where
// VEXMOOR_RELAY was set for this run a line says that it wins until a start
// without it. The label's letter reaches the box; Enter is OK, Esc cancels.
class RelayDialog : public QDialog {
    Q_OBJECT
public:
    // What is wrong with a text as the relay's address; nothing when it will do.
    using Check = std::function<std::optional<net::AddressFault>(const std::string& typed)>;

    RelayDialog(const QString& chosen, const std::optional<QString>& environment, Check check,
                QWidget* parent = nullptr);

    QString textValue() const;
    // What the line under the box says about the text; "" when it will do.
    QString checkText() const;

private:
    void checkTyped();

    Check check_;
    QLabel* prompt_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* fault_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace vexmoor::ui
