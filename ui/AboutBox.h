#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace vexmoor::ui {

// The About box: the program's icon, name and version.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    static constexpr auto IconResource = ":/icons/vexmoor.png";

    explicit AboutBox(QWidget* parent = nullptr);

    QFrame* frame;
    QLabel* programIcon;
    QLabel* productName;
    QLabel* version;
    QPushButton* okButton;
};

}  // namespace vexmoor::ui
