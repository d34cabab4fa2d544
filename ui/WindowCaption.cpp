#include "WindowCaption.h"

#include "OnWayland.h"
#include "Texts.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

namespace vexmoor::ui {

namespace {

constexpr int kButtonSize = 24;
constexpr int kMargin = 3;

// A plain cross, as the desktop's own close boxes have, sharp at any scale.
QIcon closeCross(const QColor& colour)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        QPixmap pixmap(QSize(12, 12) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
        painter.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

bool WindowCaption::drawnByProgram()
{
    if (!onWayland())
        return false;
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    return !desktop.split(':').contains("KDE");
}

WindowCaption::WindowCaption(QWidget* window) : QWidget(window), window_(window)
{
    setObjectName(QStringLiteral("windowCaption"));
    // Qt keeps its own bar while the flags ask for a title or a window menu.
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setContentsMargins(0, kHeight, 0, 0);
    window->installEventFilter(this);
    setFocusPolicy(Qt::NoFocus);

    // The window can only be moved by its bar: the compositor starts a move
    // only while the button that pressed is held, which a menu item is not.
    windowMenu_ = new QMenu(this);
    connect(windowMenu_->addAction(caption(Caption::CloseWindow)), &QAction::triggered, window_, &QWidget::close);

    menuButton_ = new QToolButton(this);
    menuButton_->setObjectName(QStringLiteral("windowMenuButton"));
    menuButton_->setAutoRaise(true);
    menuButton_->setFocusPolicy(Qt::NoFocus);
    menuButton_->setIcon(QApplication::windowIcon());
    menuButton_->setIconSize(QSize(16, 16));
    menuButton_->setAccessibleName(window->windowTitle());
    connect(menuButton_, &QToolButton::clicked, this,
            [this] { showWindowMenu(menuButton_->mapToGlobal(QPoint(0, menuButton_->height()))); });

    closeButton_ = new QToolButton(this);
    closeButton_->setObjectName(QStringLiteral("closeBox"));
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setIcon(closeCross(palette().color(QPalette::Active, QPalette::WindowText)));
    closeButton_->setIconSize(QSize(12, 12));
    closeButton_->setAccessibleName(caption(Caption::CloseWindow).remove(QLatin1Char('&')));
    connect(closeButton_, &QToolButton::clicked, window_, &QWidget::close);

    setGeometry(0, 0, window->width(), kHeight);
}

bool WindowCaption::eventFilter(QObject* watched, QEvent* event)
{
    // The bar keeps the window's width, also when the chat panel widens it.
    if (watched == window_ && event->type() == QEvent::Resize)
        setGeometry(0, 0, window_->width(), kHeight);
    return QWidget::eventFilter(watched, event);
}

void WindowCaption::resizeEvent(QResizeEvent*)
{
    const int top = (kHeight - kButtonSize) / 2;
    menuButton_->setGeometry(kMargin, top, kButtonSize, kButtonSize);
    closeButton_->setGeometry(width() - kMargin - kButtonSize, top, kButtonSize, kButtonSize);
}

bool WindowCaption::event(QEvent* event)
{
    // The title greys when the window loses the focus, as the desktop's own bars do.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

void WindowCaption::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Active, QPalette::Window));
    painter.setPen(colours.color(QPalette::Active, QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);

    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colours.color(isActiveWindow() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QRect titleRoom = rect().adjusted(kMargin + kButtonSize, 0, -kMargin - kButtonSize, -1);
    painter.drawText(titleRoom, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(window_->windowTitle(), Qt::ElideRight, titleRoom.width()));
}

void WindowCaption::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        showWindowMenu(event->globalPosition().toPoint());
        return;
    }
    // The compositor moves the window; the program never learns where it is.
    if (event->button() == Qt::LeftButton && window_->windowHandle())
        window_->windowHandle()->startSystemMove();
}

void WindowCaption::showWindowMenu(const QPoint& where)
{
    windowMenu_->popup(where);
}

}  // namespace vexmoor::ui
