#pragma once

#include "lan/Discovery.h"
#include "lan/PartnerList.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexmoor::ui {

// The "IP-adres" dialog: the address to connect to, typed or taken from
// the partners found on the local network, listed live beside the edit
// box. Browsing runs while the dialog is open; each opening resolves every
// partner anew, so a host that stopped answering is not offered.
class AddressDialog : public QDialog, private lan::BrowseListener {
    Q_OBJECT
public:
    AddressDialog(lan::Discovery& discovery, const QString& last, QWidget* parent = nullptr);
    ~AddressDialog() override;

    QString labelText() const;
    QString textValue() const;
    void setTextValue(const QString& text);
    // The list as shown: one line per partner, or the note that there is
    // nothing to search with.
    QStringList listedRows() const;

private:
    void found(const lan::Sighting& sighting) override;
    void gone(const lan::SightingKey& key) override;
    void availabilityChanged(bool available) override;
    void showPartners();
    void choose(QTreeWidgetItem* item);

    lan::Discovery& discovery_;
    lan::PartnerList partners_;
    bool available_ = false;
    QLabel* prompt_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* note_ = nullptr;
    QStringList shown_;
    bool traced_ = false;
};

}  // namespace vexmoor::ui
