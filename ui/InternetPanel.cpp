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
    full_ = internetText(view, switchedOn);
    const QString help = internetHelp(view, switchedOn);
    setToolTip(help.isEmpty() ? full_ : full_ + QLatin1Char('\n') + help);
    setAccessibleName(full_);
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
