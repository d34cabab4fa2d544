#include "InternetPanel.h"

#include "Texts.h"

#include <QResizeEvent>

namespace vexmoor::ui {

InternetPanel::InternetPanel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("internetText"));
    // A router's answer is never markup.
    setTextFormat(Qt::PlainText);
    // Its width is what the status text leaves: it never pushes it aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void InternetPanel::showReach(const wan::ReachView& view, bool switchedOn)
{
    view_ = view;
    const QString text = internetText(view, switchedOn);
    const QString help = internetHelp(view, switchedOn);
    if (text == full_ && toolTip().endsWith(help))
        return;
    full_ = text;
    setToolTip(help.isEmpty() ? text : text + QLatin1Char('\n') + help);
    setAccessibleName(text);
    setAccessibleDescription(help);
    elide();
}

void InternetPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void InternetPanel::elide()
{
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width()));
}

}  // namespace vexmoor::ui
