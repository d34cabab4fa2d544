#include "CellEdit.h"

#include "Fonts.h"

#include <QMouseEvent>

namespace vexmoor::ui {

namespace {

// The preview's share of the text colour: plainly a hint, not a mark.
constexpr int kPreviewAlpha = 55;

}  // namespace

CellEdit::CellEdit(QWidget* parent) : QLineEdit(parent)
{
    setFont(namedFont(QStringLiteral("Tahoma"), 107));
    setFrame(true);
    setTextMargins(0, 0, 0, 0);
    QPalette faint = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QColor colour = faint.color(group, QPalette::Text);
        colour.setAlpha(kPreviewAlpha);
        faint.setColor(group, QPalette::PlaceholderText, colour);
    }
    setPalette(faint);
}

void CellEdit::setPreviewMark(const QString& mark)
{
    previewMark_ = mark;
    showPreview();
}

// Only an empty cell shows it (a placeholder shows only there anyway), and
// only while the pointer or the focus is on it.
void CellEdit::showPreview()
{
    const bool wanted = !previewMark_.isEmpty() && isEnabled() && (underMouse() || hasFocus());
    const QString shown = wanted ? previewMark_ : QString();
    if (placeholderText() != shown)
        setPlaceholderText(shown);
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

// The pointer or the focus came or went, or the cell was enabled or
// disabled: the preview follows.
bool CellEdit::event(QEvent* event)
{
    const bool handled = QLineEdit::event(event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
        showPreview();
        break;
    default:
        break;
    }
    return handled;
}

}  // namespace vexmoor::ui
