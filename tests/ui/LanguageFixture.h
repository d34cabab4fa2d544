#pragma once

#include "ui/Language.h"

#include "lan/Discovery.h"

#include <QCoreApplication>
#include <QTranslator>

namespace vexmoor::ui::test {

// The application speaks `language` from now on, as the program's own
// start makes it.
inline void speak(Language language)
{
    for (QTranslator* old : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    installTranslations(*qApp, language);
}

// A local network where no partner can be searched for.
class NoDiscovery : public lan::Discovery {
public:
    bool available() const override { return false; }
    void publish(const std::string&, std::uint16_t, bool) override {}
    void withdraw() override {}
    std::string publishedName() const override { return {}; }
    void browse(lan::BrowseListener*) override {}
};

}  // namespace vexmoor::ui::test
