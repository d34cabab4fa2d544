#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace vexmoor::ui {

// "Naam op het netwerk": the name other players on the local network see
// this copy under. The edit box holds the name in use; emptied, the login
// name stands again. A label names the box for a screen reader and its
// letter reaches it by Alt; Enter is OK and Esc cancels.
class NameDialog : public QDialog {
    Q_OBJECT
public:
    NameDialog(const QString& current, int maxLength, QWidget* parent = nullptr);

    QString textValue() const;
    void setTextValue(const QString& text);

private:
    QLabel* prompt_ = nullptr;
    QLineEdit* edit_ = nullptr;
};

}  // namespace vexmoor::ui
