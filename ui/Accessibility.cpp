#include "Accessibility.h"

#include "Texts.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace vexmoor::ui {

namespace {

// Qt sends the change event for every call, so only a change is set.
void setName(QWidget* widget, const QString& name)
{
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

}  // namespace

Announcer::Announcer(QWidget& window) : window_(window)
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
    const QString text = pending_.join(QLatin1Char(' '));
    pending_.clear();
    QWidget* target = window_.focusWidget();
    if (!target)
        target = &window_;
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
        holder_->setAccessibleDescription(QString());
    holder_ = nullptr;
}

BoardVoice::BoardVoice(QWidget& window, const std::array<QWidget*, 9>& cells,
                       const std::array<QLabel*, 3>& counters)
    : cells_(cells), counters_(counters), announcer_(window)
{
}

void BoardVoice::showNames(const game::Board& board, const game::MatchState& state)
{
    for (game::CellIndex n = 1; n <= 9; ++n) {
        const game::Cell& c = board.cell(n);
        setName(cells_[n - 1], cellName(n, QString::fromStdString(c.text), c.colour));
    }
    const std::array<std::pair<Caption, int>, 3> counts{{
        {Caption::WonLabel, state.won}, {Caption::LostLabel, state.lost}, {Caption::DrawnLabel, state.drawn}}};
    for (int i = 0; i < 3; ++i)
        setName(counters_[i], counterName(counts[i].first, counts[i].second));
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
}

}  // namespace vexmoor::ui
