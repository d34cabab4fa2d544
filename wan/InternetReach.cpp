#include "wan/InternetReach.h"

#include "wan/Keeper.h"
#include "wan/Router.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vexmoor::wan {

namespace {

// Stands in when the reach is given no router: nothing ever answers.
class Nowhere : public Router {
public:
    std::optional<std::string> publicAddress() override { return std::nullopt; }
    MapResult map(const PortRequest&) override { return {}; }
    void unmap(std::uint16_t, std::uint16_t) override {}
};

}  // namespace

// Everything the reach's thread touches. The thread holds it by a
// shared_ptr, so when the destructor gives up on a router that hangs, the
// thread finishes later on its own with all of it still alive.
struct InternetReach::Shared {
    ReachConfig config;
    Changed changed;
    std::unique_ptr<Router> router;

    std::mutex mutex;
    std::condition_variable wake;      // wanted ports changed, or stop
    std::condition_variable finished;  // the mappings are removed
    WantedPorts wanted;
    bool wantedChanged = false;
    bool stopping = false;
    bool done = false;

    std::mutex callbackMutex;  // held while `changed` runs, so that silencing waits for it
    bool silenced = false;

    std::thread thread;

    void publish(const ReachView& view)
    {
        std::lock_guard lock(callbackMutex);
        if (!silenced && changed)
            changed(view);
    }

    void run()
    {
        Keeper keeper(*router, config, [this](const ReachView& view) { publish(view); });
        Keeper::Clock::time_point next = Keeper::Clock::time_point::max();
        std::unique_lock lock(mutex);
        for (;;) {
            const auto woken = [this] { return stopping || wantedChanged; };
            if (next == Keeper::Clock::time_point::max())
                wake.wait(lock, woken);
            else
                wake.wait_until(lock, next, woken);
            if (stopping)
                break;
            if (!wantedChanged && Keeper::Clock::now() < next)
                continue;
            const WantedPorts ports = wanted;
            wantedChanged = false;
            lock.unlock();
            next = keeper.step(ports, Keeper::Clock::now());
            lock.lock();
        }
        lock.unlock();
        keeper.releaseAll();
        lock.lock();
        done = true;
        finished.notify_all();
    }
};

InternetReach::InternetReach(ReachConfig config, Changed changed, std::unique_ptr<Router> router)
    : shared_(std::make_shared<Shared>())
{
    shared_->config = std::move(config);
    shared_->changed = std::move(changed);
    shared_->router = router ? std::move(router) : std::make_unique<Nowhere>();
    shared_->thread = std::thread([shared = shared_] { shared->run(); });
}

InternetReach::~InternetReach()
{
    {
        std::lock_guard lock(shared_->callbackMutex);
        shared_->silenced = true;
    }
    bool done = false;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->stopping = true;
        shared_->wake.notify_all();
        done = shared_->finished.wait_for(lock, shared_->config.exitBudget, [this] { return shared_->done; });
    }
    if (done)
        shared_->thread.join();
    else
        shared_->thread.detach();  // a router that hangs: the thread ends by itself later
}

void InternetReach::want(WantedPorts ports)
{
    std::lock_guard lock(shared_->mutex);
    if (ports == shared_->wanted)
        return;
    shared_->wanted = ports;
    shared_->wantedChanged = true;
    shared_->wake.notify_all();
}

}  // namespace vexmoor::wan
