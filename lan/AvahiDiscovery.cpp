#include "lan/AvahiDiscovery.h"
#include "lan/AvahiThread.h"
#include "lan/OfferableAddress.h"

#include <QMetaObject>

#include <mutex>

namespace vexmoor::lan {

// The Avahi thread's reports, sent on to the UI thread as queued calls on
// the back end's context object. The lock is held only to post one (never
// across a call to the daemon); once the back end has silenced them on its
// way out, reports are dropped, and any still queued go with the context.
class AvahiDiscovery::ToUi final : public AvahiReports {
public:
    ToUi(QObject& context, AvahiDiscovery& discovery) : context_(&context), discovery_(discovery) {}

    void silence()
    {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }

    void found(std::uint64_t browse, const Sighting& sighting) override
    {
        post([&d = discovery_, browse, sighting] { d.found(browse, sighting); });
    }
    void gone(std::uint64_t browse, const SightingKey& key) override
    {
        post([&d = discovery_, browse, key] { d.gone(browse, key); });
    }
    void availabilityChanged(bool available) override
    {
        post([&d = discovery_, available] { d.availabilityChanged(available); });
    }
    void named(const std::string& name) override
    {
        post([&d = discovery_, name] { d.named(name); });
    }

private:
    template <typename Call>
    void post(Call call)
    {
        std::lock_guard lock(mutex_);
        if (context_)
            QMetaObject::invokeMethod(context_, std::move(call), Qt::QueuedConnection);
    }

    std::mutex mutex_;
    QObject* context_;
    AvahiDiscovery& discovery_;  // touched only by the calls run on the UI thread
};

AvahiDiscovery::AvahiDiscovery(InstanceNaming naming)
{
    std::string why;
    const AvahiLibrary* lib = AvahiLibrary::get(why);
    if (!lib) {
        reportNoSearch(why);
        return;
    }
    reports_ = std::make_shared<ToUi>(context_, *this);
    thread_ = std::make_unique<AvahiThread>(*lib, std::move(naming), reports_);
}

AvahiDiscovery::~AvahiDiscovery()
{
    listener_ = nullptr;
    if (reports_)
        reports_->silence();
    thread_.reset();
}

void AvahiDiscovery::publish(const std::string& owner, std::uint16_t port, bool playing)
{
    const Offer offer{owner, port, playing};
    if (announce_ == offer)
        return;
    // Another name is chosen for another owner or port; until the Avahi
    // thread has chosen it, none is ours.
    if (owner != last_.owner || port != last_.port)
        name_.clear();
    announce_ = offer;
    last_ = offer;
    if (thread_)
        thread_->want([&offer](Wanted& wanted) { wanted.announce = offer; });
}

void AvahiDiscovery::withdraw()
{
    if (!announce_)
        return;
    announce_.reset();
    if (thread_)
        thread_->want([](Wanted& wanted) { wanted.announce.reset(); });
}

std::vector<std::string> AvahiDiscovery::ownAddresses() const { return machineAddresses(); }

void AvahiDiscovery::browse(BrowseListener* listener)
{
    listener_ = listener;
    // Each browse has a number of its own, so that reports of an earlier
    // one still under way are told apart and dropped.
    browse_ = listener ? ++browses_ : 0;
    if (thread_)
        thread_->want([number = browse_](Wanted& wanted) { wanted.browse = number; });
}

void AvahiDiscovery::found(std::uint64_t browse, const Sighting& sighting)
{
    if (listener_ && browse == browse_)
        listener_->found(sighting);
}

void AvahiDiscovery::gone(std::uint64_t browse, const SightingKey& key)
{
    if (listener_ && browse == browse_)
        listener_->gone(key);
}

void AvahiDiscovery::availabilityChanged(bool available)
{
    if (available == available_)
        return;
    available_ = available;
    if (listener_)
        listener_->availabilityChanged(available);
}

std::unique_ptr<Discovery> makeDiscovery(InstanceNaming naming)
{
    return std::make_unique<AvahiDiscovery>(std::move(naming));
}

}  // namespace vexmoor::lan
