#include "CellEdit.h"

#include "Fonts.h"

#include <QMouseEvent>

namespace vexmoor::ui {

CellEdit::CellEdit(QWidget* parent) : QLineEdit(parent)
{
    setFont(namedFont(QStringLiteral("Tahoma"), 107));
    setFrame(true);
    setTextMargins(0, 0, 0, 0);
}

void CellEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

// The second press of a quick double click arrives here, not as a press: it
// is a click all the same (the first one may have been ignored while the
// player was waiting).
void CellEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

}  // namespace vexmoor::ui
