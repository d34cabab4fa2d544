#include "Accessibility.h"

#include "Texts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace vexmoor::ui {

namespace {

// Qt sends the change event for every call, so only a change is set.
void setName(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void setDescription(QWidget* widget, const QString& description)
{
    if (widget->accessibleDescription() != description)
        widget->setAccessibleDescription(description);
}

}  // namespace

Announcer::Announcer(QWidget& window, Resting resting) : window_(window), resting_(std::move(resting))
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && old == holder_)
            forget();
    });
}

void Announcer::add(const QString& news) { pending_.append(news); }

void Announcer::flush()
{
    if (pending_.isEmpty())
        return;
    QWidget* target = window_.focusWidget();
    if (!target)
        target = &window_;
    // After the news, what the widget says of its own (a cell: whose turn
    // it is now).
    if (const QString resting = resting_(target); !resting.isEmpty())
        pending_.append(resting);
    const QString text = pending_.join(QLatin1Char(' '));
    pending_.clear();
    if (holder_ != target)
        forget();
    holder_ = target;
    // The same news twice in a row is still news: the second must be heard.
    if (target->accessibleDescription() == text)
        target->setAccessibleDescription(QString());
    target->setAccessibleDescription(text);  // sends the description change
}

void Announcer::forget()
{
    if (holder_)
        holder_->setAccessibleDescription(resting_(holder_));
    holder_ = nullptr;
}

BoardVoice::BoardVoice(QWidget& window, const std::array<QWidget*, 9>& cells,
                       const std::array<QLabel*, 3>& counters)
    : window_(window), cells_(cells), counters_(counters),
      announcer_(window, [this](const QWidget* widget) { return isCell(widget) ? turn_ : QString(); })
{
}

bool BoardVoice::isCell(const QWidget* widget) const
{
    return std::find(cells_.begin(), cells_.end(), widget) != cells_.end();
}

void BoardVoice::showNames(const game::Board& board, const game::MatchState& state)
{
    // The board counts cells from 1 and the array from 0, so cell 9 is named on cells_[8].
    for (game::CellIndex n = 1; n <= 9; ++n) {
        const game::Cell& c = board.cell(n);
        setName(cells_[n - 1], cellName(n, QString::fromStdString(c.text), c.colour));
    }
    // The order must match counters_: won, lost, drawn.
    const std::array<std::pair<Caption, int>, 3> counts{{
        {Caption::WonLabel, state.won}, {Caption::LostLabel, state.lost}, {Caption::DrawnLabel, state.drawn}}};
    for (int i = 0; i < 3; ++i)
        setName(counters_[i], counterName(counts[i].first, counts[i].second));
}

// The cells without the focus say it at once; the focused one, which may
// hold news, when the turn has changed and this event brings no news,
// which would tell it along.
void BoardVoice::showTurn(table::Turn turn, game::Symbol symbol)
{
    const QString before = std::exchange(turn_, turnDescription(turn, symbol));
    QWidget* focused = window_.focusWidget();
    for (QWidget* cell : cells_) {
        if (cell != focused)
            setDescription(cell, turn_);
        else if (turn_ != before && !std::exchange(focusedCellDue_, true))
            QMetaObject::invokeMethod(&announcer_, [this] { describeEveryCell(); }, Qt::QueuedConnection);
    }
}

// The focus may have moved meanwhile: every cell says the turn.
void BoardVoice::describeEveryCell()
{
    if (!std::exchange(focusedCellDue_, false))
        return;
    for (QWidget* cell : cells_)
        setDescription(cell, turn_);
}

void BoardVoice::tell(const std::vector<table::News>& news, const QString& status)
{
    using Kind = table::News::Kind;
    for (const table::News& item : news) {
        switch (item.kind) {
        case Kind::NewGame: announcer_.add(caption(Caption::NewGameNews)); break;
        case Kind::PartnerMoved:
            announcer_.add(partnerMoveNews(item.cell, QString::fromStdString(item.mark)));
            break;
        case Kind::GameWon: announcer_.add(caption(Caption::GameWonNews)); break;
        case Kind::GameLost: announcer_.add(caption(Caption::GameLostNews)); break;
        case Kind::GameDrawn: announcer_.add(caption(Caption::GameDrawnNews)); break;
        case Kind::Linked: announcer_.add(status); break;
        case Kind::LinkLost: announcer_.add(caption(Caption::LinkLostNews)); break;
        case Kind::NotListening: announcer_.add(caption(Caption::NotListeningNews)); break;
        case Kind::ChatArrived: announcer_.add(caption(Caption::ChatArrivedNews)); break;
        }
    }
    announcer_.flush();
    focusedCellDue_ = false;
}

}  // namespace vexmoor::ui
