#include "AddressDialog.h"
#include "DialogButtons.h"
#include "Texts.h"

#include "chat/InertText.h"
#include "relay/GameCode.h"
#include "testhooks/TestTrace.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace vexmoor::ui {

namespace {

// The edit box cuts longer text to this length, whether typed, set by setTextValue or copied from
// the list.
constexpr int kMaxAddressLength = 255;

// Used as tree columns and as indexes into the text arrays in showPartners, so the order must suit
// both.
enum Column { Name, Address, State };

// Room for a game code written in the widest of its letters, with a little
// to spare for the cursor, beside what the box's frame takes: a code (or an
// address as long) stays whole in view as it is typed.
int roomForACode(const QLineEdit& edit)
{
    const QFontMetrics metrics(edit.font());
    QChar widest = QLatin1Char(relay::kCodeLetters.front());
    for (const char c : relay::kCodeLetters) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(c);
    }
    const QString code = QString::fromStdString(
        relay::gameCodeText(std::string(relay::kCodeLength, widest.toLatin1())));
    const int frame = edit.minimumSizeHint().width() - metrics.maxWidth();
    return frame + metrics.horizontalAdvance(code + widest + widest);
}

}  // namespace

AddressDialog::AddressDialog(lan::Discovery& discovery, const QString& last, QWidget* parent)
    : QDialog(parent), discovery_(discovery)
{
    setObjectName(QStringLiteral("AddressDialog"));
    setWindowTitle(caption(Caption::AddressTitle));

    prompt_ = new QLabel(caption(Caption::AddressPrompt), this);
    edit_ = new QLineEdit(last, this);
    edit_->setMaxLength(kMaxAddressLength);
    edit_->setMinimumWidth(roomForACode(*edit_));
    prompt_->setBuddy(edit_);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("PartnerList"));
    list_->setAccessibleName(caption(Caption::PartnerListName));
    list_->setColumnCount(3);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setAllColumnsShowFocus(true);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->setMinimumSize(280, 110);
    note_ = new QLabel(caption(Caption::NoPartnerSearch), this);
    note_->setObjectName(QStringLiteral("PartnerNote"));
    note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    note_->setEnabled(false);  // a quiet line, not a warning
    note_->setMinimumWidth(280);

    const OkCancel buttons = okCancelButtons(this);

    auto* entry = new QVBoxLayout;
    entry->addWidget(prompt_);
    entry->addWidget(edit_);
    entry->addStretch();
    auto* row = new QHBoxLayout;
    row->addLayout(entry);
    row->addWidget(list_);
    row->addWidget(note_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons.box);

    // Click, or the arrow keys: the partner's address goes into the edit
    // box, and OK (or Enter) connects to it as if typed.
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { choose(item); });
    connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { choose(item); });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (list_->hasFocus())
            choose(item);
    });

    edit_->selectAll();
    edit_->setFocus();
    partners_.setOwnName(discovery_.publishedName());
    partners_.setOwnAddresses(discovery_.ownAddresses());
    available_ = discovery_.available();
    showPartners();
    discovery_.browse(this);
}

// Takes the dialog off as listener, or a later report would reach a destroyed object.
AddressDialog::~AddressDialog() { discovery_.browse(nullptr); }

QString AddressDialog::labelText() const { return prompt_->text(); }
QString AddressDialog::textValue() const { return edit_->text(); }
void AddressDialog::setTextValue(const QString& text) { edit_->setText(text); }
QStringList AddressDialog::listedRows() const { return shown_; }

void AddressDialog::found(const lan::Sighting& sighting)
{
    // Read again for each sighting, so the list works with the name published now and not the one
    // from when the dialog opened.
    partners_.setOwnName(discovery_.publishedName());
    partners_.found(sighting);
    showPartners();
}

void AddressDialog::gone(const lan::SightingKey& key)
{
    partners_.gone(key);
    showPartners();
}

void AddressDialog::availabilityChanged(bool available)
{
    available_ = available;
    // Without a search nobody would report a partner leaving, so the old sightings are dropped.
    if (!available)
        partners_.clear();
    showPartners();
}

void AddressDialog::choose(QTreeWidgetItem* item)
{
    // Qt passes null when no item is current any more; what is in the edit box then stays.
    if (!item)
        return;
    edit_->setText(item->text(Address));
    edit_->selectAll();
}

// A partner's name is a neighbour's text: shown inert, as the chat shows
// what others write, and only ever in list items, which Qt never reads as
// rich text. Two names that look alike once inert are listed once.
void AddressDialog::showPartners()
{
    list_->setVisible(available_);
    note_->setVisible(!available_);

    QStringList rows;
    std::vector<std::array<QString, 3>> items;
    if (!available_) {
        rows << caption(Caption::NoPartnerSearch);
    } else {
        const auto inert = [](const std::string& name) {
            return chat::inertLine(QString::fromStdString(name)).toStdString();
        };
        for (const lan::Partner& p : partners_.partners(inert)) {
            items.push_back({QString::fromStdString(p.name), QString::fromStdString(p.address),
                             p.playing ? caption(Caption::PartnerPlaying) : QString()});
            // A row is name, tab, address, tab, state. The state is empty for a partner who is not
            // playing, so the row then ends in a tab.
            rows << items.back()[Name] + u'\t' + items.back()[Address] + u'\t' + items.back()[State];
        }
    }
    // At first shown_ is empty, and so is the list when a search has found nobody yet. The two are
    // equal, and without traced_ that first empty list would never be traced.
    if (rows == shown_ && traced_)
        return;  // a report that changes nothing shown rebuilds nothing
    if (available_) {
        // Kept as text, because clear deletes the items. The row with the same name becomes
        // current again below; if that partner is gone, none does.
        const QString current = list_->currentItem() ? list_->currentItem()->text(Name) : QString();
        // Clearing and refilling would otherwise emit currentItemChanged and, with the focus in
        // the list, replace the text in the edit box.
        const QSignalBlocker quiet(list_);  // an update chooses nothing
        list_->clear();
        for (const auto& texts : items) {
            auto* item = new QTreeWidgetItem(list_, {texts[Name], texts[Address], texts[State]});
            if (texts[Name] == current)
                list_->setCurrentItem(item);
        }
    }
    shown_ = rows;
    traced_ = true;
    testhooks::testTrace("partners", shown_.join(QStringLiteral(" | ")).toStdString());
}

}  // namespace vexmoor::ui
