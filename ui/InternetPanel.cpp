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
    reach_ = view;
    switchedOn_ = switchedOn;
    reachKnown_ = true;
    showText();
}

bool InternetPanel::showListening(bool listening)
{
    if (listening == listening_)
        return false;
    listening_ = listening;
    const QString before = full_;
    showText();
    return full_ != before;
}

// Not listening comes first: no address is worth giving then.
void InternetPanel::showText()
{
    QString help;
    if (!listening_) {
        full_ = notListeningText();
        help = notListeningHelp();
    } else if (reachKnown_) {
        full_ = internetText(reach_, switchedOn_);
        help = internetHelp(reach_, switchedOn_);
    } else {
        full_.clear();
    }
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
