#pragma once

#include "wan/Reach.h"
#include "wan/Router.h"

#include <functional>
#include <memory>

namespace vexmoor::wan {

// Keeps the wanted ports mapped on the home router (NAT-PMP first, UPnP IGD
// otherwise) on a thread of its own, so that nothing on the UI thread waits
// for a router. Renews each lease at half its time, maps again when the
// router forgot it, removes the mappings when they are no longer wanted.
class InternetReach {
public:
    // Called on the reach's own thread whenever the view changes; never
    // after the destructor has returned.
    using Changed = std::function<void(const ReachView&)>;

    // `router` may be null: then nothing ever answers (NoRouter).
    InternetReach(ReachConfig config, Changed changed, std::unique_ptr<Router> router);
    // Removes the mappings, waiting at most `exitBudget` for the router.
    ~InternetReach();
    InternetReach(const InternetReach&) = delete;
    InternetReach& operator=(const InternetReach&) = delete;

    // Returns at once; the thread catches up.
    void want(WantedPorts ports);

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The real routers: NAT-PMP, then UPnP IGD, each opened at run time.
std::unique_ptr<Router> makeHomeRouter();

}  // namespace vexmoor::wan
