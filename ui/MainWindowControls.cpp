// The window's controls and menus, at the places and sizes the players know.
#include "MainWindow.h"

#include "Accessibility.h"
#include "BoardKeys.h"
#include "CellEdit.h"
#include "ChatPanel.h"
#include "Fonts.h"
#include "InternetPanel.h"
#include "Pictures.h"
#include "Texts.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolButton>

namespace vexmoor::ui {

namespace {

constexpr int kClientWidth = 393;
constexpr int kClientHeight = 434;
constexpr int kStatusHeight = 21;
// The internet panel's text keeps off the window's right edge about as far
// as the status text keeps off its left one.
constexpr int kStatusRightInset = 3;

// Cell positions, row by row; the third cell sits one pixel higher.
constexpr std::array<QPoint, 9> kCellPos{{
    {8, 40}, {135, 40}, {262, 39},
    {8, 164}, {135, 164}, {262, 164},
    {8, 288}, {135, 288}, {262, 288},
}};

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int x)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(namedFont(QStringLiteral("Tahoma"), 21));
    label->move(x, 6);
    label->adjustSize();
    return label;
}

// The sign of unread chat lines: a dot in the highlight colour, drawn
// here so no picture is read for it.
QIcon unreadMark(const QPalette& palette)
{
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Active, QPalette::Highlight));
    painter.drawEllipse(QRectF(3, 3, 10, 10));
    return QIcon(dot);
}

// The desktop's key for a menu item, shown beside it: the platform's own,
// or `usual` where its scheme names none (as Windows' names no Quit).
QList<QKeySequence> desktopKeys(QKeySequence::StandardKey key, const QKeySequence& usual)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty())
        keys.append(usual);
    return keys;
}

}  // namespace

void MainWindow::buildControls()
{
    setFont(namedFont(QStringLiteral("MS Sans Serif"), 10));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientWidth, kClientHeight - kStatusHeight);
    setCentralWidget(client);

    auto* bevel = new QFrame(client);
    bevel->setObjectName(QStringLiteral("menuRule"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 0, kClientWidth, 2);

    auto* panel = new QWidget(client);
    panel->setObjectName(QStringLiteral("counterPanel"));
    panel->setGeometry(0, 2, kClientWidth, 32);

    connectButton_ = new QToolButton(panel);
    connectButton_->setObjectName(QStringLiteral("connectButton"));
    connectButton_->setAutoRaise(true);
    connectButton_->setIcon(QIcon(picture(QStringLiteral(":/icons/connect.png"))));
    connectButton_->setIconSize(QSize(20, 20));
    connectButton_->setGeometry(8, 4, 27, 28);
    connectButton_->setToolTip(caption(Caption::ConnectButtonTip));
    connect(connectButton_, &QToolButton::clicked, this, [this] { onConnect(); });

    spareConnectButton_ = new QToolButton(panel);
    spareConnectButton_->setObjectName(QStringLiteral("spareConnectButton"));
    spareConnectButton_->setAutoRaise(true);
    spareConnectButton_->setGeometry(440, 3, 27, 28);
    spareConnectButton_->hide();
    connect(spareConnectButton_, &QToolButton::clicked, this, [this] { onConnect(); });

    addLabel(panel, "wonLabel", caption(Caption::WonLabel), 38);
    counters_[0] = addLabel(panel, "wonCount", QStringLiteral("0"), 148);
    addLabel(panel, "lostLabel", caption(Caption::LostLabel), 182);
    counters_[1] = addLabel(panel, "lostCount", QStringLiteral("0"), 270);
    addLabel(panel, "drawnLabel", caption(Caption::DrawnLabel), 305);
    counters_[2] = addLabel(panel, "drawnCount", QStringLiteral("0"), 366);

    std::array<QWidget*, 9> board{};
    for (game::CellIndex n = 1; n <= 9; ++n) {
        auto* cell = new CellEdit(client);
        cell->setObjectName(QStringLiteral("cell%1").arg(n));
        cell->setGeometry(QRect(kCellPos[n - 1], QSize(121, 118)));
        connect(cell, &CellEdit::clicked, this, [this, n] { table_->clickCell(n); });
        // Typed text becomes the cell's text; no handler runs.
        connect(cell, &QLineEdit::textEdited, this, [this, n](const QString& text) {
            table_->typeInCell(n, text.toStdString());
        });
        cells_[n - 1] = cell;
        board[n - 1] = cell;
    }
    // By keyboard and screen reader: the board comes first in the tab
    // chain, row by row, then the picture button. It is moved past one
    // cell at a time: Qt 6.4 leaves the chain as it was when asked to move
    // a widget past more than its neighbour in one step.
    new BoardKeys(board, [this](game::CellIndex n) { table_->clickCell(n); }, this);
    for (QWidget* cell : board)
        setTabOrder(cell, connectButton_);
    connectButton_->setAccessibleName(caption(Caption::ConnectButtonTip));
    voice_ = std::make_unique<BoardVoice>(*this, board, counters_);

    statusPanel_ = new QLabel(this);
    statusPanel_->setObjectName(QStringLiteral("statusText"));
    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("statusBar"));
    bar->setSizeGripEnabled(false);
    bar->setFixedHeight(kStatusHeight);
    // The status text keeps its place and its whole width; the internet
    // panel beside it gets the rest.
    bar->addWidget(statusPanel_);
    internetPanel_ = new InternetPanel(this);
    internetPanel_->setContentsMargins(0, 0, kStatusRightInset, 0);
    bar->addWidget(internetPanel_, 1);
    // Unread chat lines: shown only while there are, a click opens the chat.
    unreadChat_ = new QToolButton(this);
    unreadChat_->setObjectName(QStringLiteral("unreadChat"));
    unreadChat_->setAutoRaise(true);
    unreadChat_->setIcon(unreadMark(palette()));
    unreadChat_->setIconSize(QSize(16, 16));
    unreadChat_->setFixedSize(kStatusHeight, kStatusHeight - 2);
    unreadChat_->setToolTip(caption(Caption::UnreadChat));
    unreadChat_->setAccessibleName(caption(Caption::UnreadChat));
    unreadChat_->hide();
    connect(unreadChat_, &QToolButton::clicked, this, [this] { onOpenChat(); });
    bar->addPermanentWidget(unreadChat_);
    setStatusBar(bar);
}

// A hidden text view with its document costs almost a megabyte and a few
// milliseconds, so the log and its panel wait until the player opens the
// chat (or a test asks for them). Until then the log keeps what arrives.
ChatPanel& MainWindow::chatPanelNow()
{
    if (chatPanel_)
        return *chatPanel_;
    // The side-chat log lies outside the client area; the chat panel shows
    // it at this place when the window grows to hold it.
    auto* memo = new QPlainTextEdit(centralWidget());
    memo->setObjectName(QStringLiteral("chatLog"));
    memo->setReadOnly(true);
    QPalette memoPalette = memo->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    memo->setPalette(memoPalette);
    memo->setGeometry(400, 227, 338, 182);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->hide();
    chatPanel_ = new ChatPanel(table_->chatClient(), table_->chatLog(), memo, centralWidget()->width(), this);
    return *chatPanel_;
}

QPlainTextEdit* MainWindow::memo()
{
    return chatPanelNow().memo();
}

void MainWindow::buildMenus()
{
    auto add = [this](QMenu* menu, const char* name, const QString& text,
                      std::function<void()> handler, bool checkable = false) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        connect(action, &QAction::triggered, this, std::move(handler));
        return action;
    };
    using table::GameTable;
    auto onTable = [this](void (GameTable::*handler)()) {
        return [this, handler] { (table_.get()->*handler)(); };
    };

    QMenu* file = menuBar()->addMenu(caption(Caption::FileMenu));
    // Checked while the panel is open; the caption stays as it is when lines
    // are unread, which the item's mark and tooltip say.
    openChatAction_ = add(file, "openChat", caption(Caption::OpenChat), [this] { onOpenChat(); }, true);
    listenAction_ = add(file, "listen", caption(Caption::Listen), onTable(&GameTable::listen), true);
    add(file, "connect", caption(Caption::Connect), onTable(&GameTable::connectToPartner));
    add(file, "inviteRelay", caption(Caption::InviteRelay), onTable(&GameTable::inviteViaRelay));
    add(file, "relay", caption(Caption::RelaySettings), [this] { onRelay(); });
    add(file, "breakLink", caption(Caption::BreakLink), onTable(&GameTable::breakLink));
    internetAction_ = add(file, "internetReach", caption(Caption::InternetReach),
                          [this] { table_->setInternetWanted(internetAction_->isChecked()); }, true);
    add(file, "playerName", caption(Caption::PlayerName), [this] { onPlayerName(); });
    file->addSeparator()->setObjectName(QStringLiteral("exitSeparator"));
    QAction* exit = add(file, "exit", caption(Caption::Exit), [this] { onExit(); });
    // Ctrl+Q and Ctrl+N as in the desktop's games; the captions stay as
    // they are. A disabled "Nieuw Spel" takes no key either.
    exit->setShortcuts(desktopKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    QMenu* game = menuBar()->addMenu(caption(Caption::GameMenu));
    chooseXAction_ = add(game, "chooseX", caption(Caption::ChooseX), onTable(&GameTable::chooseX), true);
    chooseOAction_ = add(game, "chooseO", caption(Caption::ChooseO), onTable(&GameTable::chooseO), true);
    newGameAction_ = add(game, "newGame", caption(Caption::NewGame), onTable(&GameTable::newGame));
    newGameAction_->setShortcuts(desktopKeys(QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)));
    game->addSeparator()->setObjectName(QStringLiteral("computerSeparator"));
    playComputerAction_ = add(game, "playComputer", caption(Caption::PlayComputer),
                              onTable(&GameTable::togglePlayComputer), true);
    QMenu* levels = game->addMenu(caption(Caption::LevelMenu));
    levels->menuAction()->setObjectName(QStringLiteral("computerLevel"));
    auto* levelGroup = new QActionGroup(levels);
    const std::pair<const char*, game::Level> levelItems[] = {
        {"levelEasy", game::Level::Easy},
        {"levelMedium", game::Level::Medium},
        {"levelPerfect", game::Level::Perfect},
    };
    for (const auto& [name, level] : levelItems) {
        QAction* item = levels->addAction(caption(levelCaption(level)));
        item->setObjectName(QString::fromLatin1(name));
        item->setCheckable(true);
        levelGroup->addAction(item);
        levelActions_[std::size_t(level)] = item;
        connect(item, &QAction::triggered, this, [this, level = level] { table_->setComputerLevel(level); });
    }

    QMenu* sound = menuBar()->addMenu(caption(Caption::SoundMenu));
    muteAction_ = add(sound, "mute", caption(Caption::Mute), onTable(&GameTable::toggleMute), true);

    QMenu* help = menuBar()->addMenu(caption(Caption::HelpMenu));
    add(help, "about", caption(Caption::About), [this] { onAbout(); });
}

}  // namespace vexmoor::ui
