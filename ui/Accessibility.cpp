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

void BoardVoice::partnerLine(const game::Board& before, const game::Board& after)
{
    const bool cleared = after.markedCount() == 0 && before.markedCount() > 0;
    if (cleared)
        announcer_.add(caption(Caption::NewGameNews));
    for (game::CellIndex n = 1; n <= 9; ++n) {
        if (before.enabled(n) && !after.enabled(n))
            announcer_.add(partnerMoveNews(n, QString::fromStdString(after.text(n))));
    }
}

void BoardVoice::refresh(const game::Board& board, const game::MatchState& state, bool linked,
                         const QString& status)
{
    for (game::CellIndex n = 1; n <= 9; ++n) {
        const game::Cell& c = board.cell(n);
        setName(cells_[n - 1], cellName(n, QString::fromStdString(c.text), c.colour));
    }
    const std::array<std::pair<Caption, int>, 3> counts{{
        {Caption::WonLabel, state.won}, {Caption::LostLabel, state.lost}, {Caption::DrawnLabel, state.drawn}}};
    for (int i = 0; i < 3; ++i)
        setName(counters_[i], counterName(counts[i].first, counts[i].second));

    if (seen_) {
        if (state.won > last_.won)
            announcer_.add(caption(Caption::GameWonNews));
        if (state.lost > last_.lost)
            announcer_.add(caption(Caption::GameLostNews));
        if (state.drawn > last_.drawn)
            announcer_.add(caption(Caption::GameDrawnNews));
        if (linked && !linked_)
            announcer_.add(status);
        if (!linked && linked_)
            announcer_.add(caption(Caption::LinkLostNews));
    }
    seen_ = true;
    last_ = state;
    linked_ = linked;
    announcer_.flush();
}

}  // namespace vexmoor::ui
