#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace vexmoor::ui {

// The game code to pass on, shown while this copy waits for its partner at
// the relay. It does not hold up the window; the table closes it when the
// wait ends, and the player's Cancel (or Esc, or the close box) asks the
// table to stop waiting.
class InviteDialog : public QDialog {
    Q_OBJECT
public:
    explicit InviteDialog(QWidget* parent);

    void showCode(const QString& code);
    // The wait ended elsewhere: closed without asking anything more.
    void closeQuietly();

signals:
    void cancelled();

private:
    void done(int result) override;

    QLabel* code_ = nullptr;
    bool closingQuietly_ = false;
};

}  // namespace vexmoor::ui
