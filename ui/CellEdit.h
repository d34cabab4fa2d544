#pragma once

#include <QLineEdit>
#include <QString>

namespace vexmoor::ui {

// One cell of the board: a large edit box that reports clicks. A disabled
// cell gets no mouse events at all, so it can never be clicked.
//
// On the player's turn an empty cell under the pointer, or with the
// keyboard's focus, shows his mark faintly where it would go. The preview
// is drawn as the box's placeholder, never its text: the text is the
// game's, and typing still replaces nothing but it.
class CellEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CellEdit(QWidget* parent = nullptr);

    // The mark a click would place here; "" while clicks place none.
    void setPreviewMark(const QString& mark);
    // What the preview shows now ("" for nothing).
    QString previewShown() const { return placeholderText(); }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showPreview();

    QString previewMark_;
};

}  // namespace vexmoor::ui
