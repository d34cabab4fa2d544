#include "CellEdit.h"

#include <QMouseEvent>

namespace vexmoor::ui {

CellEdit::CellEdit(QWidget* parent) : QLineEdit(parent)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setPixelSize(107);
    setFont(font);
    setFrame(true);
    setTextMargins(0, 0, 0, 0);
}

void CellEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

}  // namespace vexmoor::ui
