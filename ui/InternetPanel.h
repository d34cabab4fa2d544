#pragma once

#include "wan/Reach.h"

#include <QLabel>

namespace vexmoor::ui {

// The status bar's second panel, beside the status text: the address to
// give a partner on the internet, or why there is none; and while the game
// server does not listen, that it does not, whatever the status says. It
// takes only the room the status text leaves, cutting its words short with
// an ellipsis there; the whole text is its tooltip's first line and what a
// screen reader reads.
class InternetPanel : public QLabel {
    Q_OBJECT
public:
    explicit InternetPanel(QWidget* parent = nullptr);

    void showReach(const wan::ReachView& view, bool switchedOn);
    // True when the panel's text changed.
    bool showListening(bool listening);
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showText();
    void elide();

    wan::ReachView reach_;
    bool switchedOn_ = false;
    bool reachKnown_ = false;  // nothing is said of the internet until the table tells
    bool listening_ = true;
    QString full_;
};

}  // namespace vexmoor::ui
