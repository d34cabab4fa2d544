#pragma once

#include "wan/Reach.h"

#include <QLabel>

namespace vexmoor::ui {

// The status bar's second panel, beside the status text: the address to
// give a partner on the internet, or why there is none. It takes only the
// room the status text leaves, cutting its words short with an ellipsis
// there; the whole text is its tooltip's first line and what a screen
// reader reads.
class InternetPanel : public QLabel {
    Q_OBJECT
public:
    explicit InternetPanel(QWidget* parent = nullptr);

    void showReach(const wan::ReachView& view, bool switchedOn);
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString full_;
};

}  // namespace vexmoor::ui
