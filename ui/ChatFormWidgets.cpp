// The window's controls and menus, at the places and sizes the players know.
#include "ChatForm.h"

#include "CellEdit.h"
#include "ChatPanel.h"
#include "Fonts.h"
#include "Pictures.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

namespace vexmoor::ui {

namespace {

// The height counts the status bar: the client widget gets 434 - 21 = 413 pixels, and the bottom
// row of cells ends at 288 + 118 = 406, just inside it.
constexpr int kClientWidth = 393;
constexpr int kClientHeight = 434;
constexpr int kStatusHeight = 21;

// Cell positions, row by row; the third cell sits one pixel higher.
constexpr std::array<QPoint, 9> kCellPos{{
    {8, 40}, {135, 40}, {262, 39},
    {8, 164}, {135, 164}, {262, 164},
    {8, 288}, {135, 288}, {262, 288},
}};

// No layout places these labels, so each is sized to its text here. A caller that changes the text
// later must call adjustSize again, as refresh does for the counters.
QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int x)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(namedFont(QStringLiteral("Tahoma"), 21));
    label->move(x, 6);
    label->adjustSize();
    return label;
}

}  // namespace

// Runs in the constructor before the link, the chat objects and the menus exist. It may therefore
// only connect handlers, not call them, and refresh has to wait until buildMenus has run too.
void TChatForm::buildControls()
{
    setFont(namedFont(QStringLiteral("MS Sans Serif"), 10));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The fixed size gives the window its closed size through adjustSize. It also keeps this
    // widget 393 wide when the window grows for the chat, and chatPanelNow relies on that width.
    client->setFixedSize(kClientWidth, kClientHeight - kStatusHeight);
    setCentralWidget(client);

    auto* bevel = new QFrame(client);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 0, kClientWidth, 2);

    auto* panel = new QWidget(client);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(0, 2, kClientWidth, 32);

    SpeedButton1 = new QToolButton(panel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setIcon(QIcon(picture(QStringLiteral(":/icons/connect.png"))));
    SpeedButton1->setIconSize(QSize(20, 20));
    SpeedButton1->setGeometry(8, 4, 27, 28);
    SpeedButton1->setToolTip(QStringLiteral("Verbinden..."));
    connect(SpeedButton1, &QToolButton::clicked, this, &TChatForm::FileConnectItemClick);

    SpeedButton2 = new QToolButton(panel);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setAutoRaise(true);
    SpeedButton2->setGeometry(440, 3, 27, 28);
    SpeedButton2->hide();
    connect(SpeedButton2, &QToolButton::clicked, this, &TChatForm::SpeedButton2Click);

    // The counters are stored in the order refresh fills them: won, lost, drawn.
    addLabel(panel, "Label1", QStringLiteral("Gewonnen:"), 38);
    counters_[0] = addLabel(panel, "Label2", QStringLiteral("0"), 148);
    addLabel(panel, "Label3", QStringLiteral("Verloren:"), 182);
    counters_[1] = addLabel(panel, "Label4", QStringLiteral("0"), 270);
    addLabel(panel, "Label5", QStringLiteral("Gelijk:"), 305);
    counters_[2] = addLabel(panel, "Label6", QStringLiteral("0"), 366);

    // Cells count from 1 but the arrays from 0: cell 5 is named Edit5, takes kCellPos[4], which is
    // (135, 164), and is kept in cells_[4].
    for (game::CellIndex n = 1; n <= 9; ++n) {
        auto* cell = new CellEdit(client);
        cell->setObjectName(QStringLiteral("Edit%1").arg(n));
        cell->setGeometry(QRect(kCellPos[n - 1], QSize(121, 118)));
        // n is captured by value, since the loop variable is gone by the time a click arrives.
        connect(cell, &CellEdit::clicked, this, [this, n] { EditClick(n); });
        // Typed text becomes the cell's text; no handler runs.
        connect(cell, &QLineEdit::textEdited, this, [this, n](const QString& text) {
            // textEdited fires for the user's typing only, not for setText, so refreshCell can
            // write a cell without coming back here.
            match_.board().setText(n, text.toStdString());
        });
        cells_[n - 1] = cell;
    }

    statusPanel_ = new QLabel(this);
    statusPanel_->setObjectName(QStringLiteral("StatusBar1Panel0"));
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusHeight);
    // The bar takes the label over as its child, and the stretch of 1 lets it fill the width.
    bar->addWidget(statusPanel_, 1);
    setStatusBar(bar);
}

// A hidden text view with its document costs almost a megabyte and a few
// milliseconds, so the log and its panel wait until the player opens the
// chat (or a test asks for them). Until then the log keeps what arrives.
ChatPanel& TChatForm::chatPanelNow()
{
    // Built once; later calls return the same panel, so the log view and any half-typed line
    // survive closing the chat.
    if (chatPanel_)
        return *chatPanel_;
    // The side-chat log lies outside the client area; the chat panel shows
    // it at this place when the window grows to hold it.
    auto* memo = new QPlainTextEdit(centralWidget());
    memo->setObjectName(QStringLiteral("Memo2"));
    memo->setReadOnly(true);
    QPalette memoPalette = memo->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    memo->setPalette(memoPalette);
    // Set before the panel is built, because its constructor reads this position and width. With
    // the client 393 wide, the log lands at 400 - 393 = 7 inside the panel.
    memo->setGeometry(400, 227, 338, 182);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->hide();
    // The panel makes the memo its own child and shows it. Its parent is the window, not the
    // client widget, so it can reach down over the status bar.
    chatPanel_ = new ChatPanel(*chatClient_, *chatLog_, memo, centralWidget()->width(), this);
    return *chatPanel_;
}

QPlainTextEdit* TChatForm::memo()
{
    return chatPanelNow().memo();
}

void TChatForm::buildMenus()
{
    // The object name is what action() searches by, so it must stay unique and unchanged. Only
    // actions that refresh updates are also kept in members.
    auto add = [this](QMenu* menu, const char* name, const QString& text, auto handler,
                      bool checkable = false) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        connect(action, &QAction::triggered, this, [this, handler] {
            (this->*handler)();
            // Qt has already flipped a checkable item's tick when triggered arrives. Refreshing
            // after the handler sets the tick from the real state, so a choice that changed
            // nothing springs back. setChecked does not emit triggered, so this cannot loop.
            refresh();
        });
        return action;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&Bestand"));
    add(file, "OpenChatten1", QStringLiteral("&Open Chatten"), &TChatForm::OpenChatten1Click);
    FileListenItem = add(file, "FileListenItem", QStringLiteral("&Luisteren"),
                         &TChatForm::FileListenItemClick, true);
    add(file, "FileConnectItem", QStringLiteral("&Verbinden..."), &TChatForm::FileConnectItemClick);
    add(file, "Disconnect1", QStringLiteral("Verbinding ver&breken"), &TChatForm::Disconnect1Click);
    file->addSeparator()->setObjectName(QStringLiteral("N1"));
    add(file, "Exit1", QStringLiteral("&Afsluiten"), &TChatForm::Exit1Click);

    QMenu* game = menuBar()->addMenu(QStringLiteral("&Spel"));
    X1 = add(game, "X1", QStringLiteral("X"), &TChatForm::X1Click, true);
    O1 = add(game, "O1", QStringLiteral("O"), &TChatForm::O1Click, true);
    Clear1 = add(game, "Clear1", QStringLiteral("Nieuw Spel"), &TChatForm::Clear1Click);

    QMenu* sound = menuBar()->addMenu(QStringLiteral("&Geluid"));
    Mute1 = add(sound, "Mute1", QStringLiteral("&Dempen"), &TChatForm::Mute1Click, true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, "About1", QStringLiteral("&Over quillon"), &TChatForm::About1Click);
}

}  // namespace vexmoor::ui
