#pragma once

#include <QLineEdit>

namespace vexmoor::ui {

// One cell of the board: a large edit box that reports clicks. A disabled
// cell gets no mouse events at all, so it can never be clicked.
class CellEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CellEdit(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

}  // namespace vexmoor::ui
