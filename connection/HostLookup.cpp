#include "connection/HostLookup.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace vexmoor::connection {

namespace {

std::atomic<int> threads{0};

}  // namespace

// What a lookup thread shares with the UI thread: whom to answer, if anyone
// still. The answer is posted under the lock, so the owner cannot go while
// it is being posted; once posted, Qt drops it with its receiver.
struct HostLookup::Pending {
    std::mutex mutex;
    HostLookup* owner;
};

HostLookup::HostLookup(QObject* parent) : QObject(parent) {}

HostLookup::~HostLookup()
{
    cancel();
}

int HostLookup::threadsRunning()
{
    return threads;
}

void HostLookup::start(const QString& host, quint16 port, net::Family family)
{
    cancel();
    auto lookup = std::make_shared<Pending>();
    lookup->owner = this;
    pending_ = lookup;
    ++threads;
    try {
        std::thread([lookup, name = host.toStdString(), port, family] {
            net::Addresses found = net::lookUp(name, port, family);
            {
                const std::lock_guard lock(lookup->mutex);
                if (HostLookup* owner = lookup->owner)
                    QMetaObject::invokeMethod(
                        owner, [owner, lookup, found = std::move(found)] { owner->deliver(lookup, found); },
                        Qt::QueuedConnection);
            }
            --threads;
        }).detach();
    } catch (const std::system_error& error) {
        // No thread to be had: the name is not found this time, and the
        // answer still comes through the event loop, as always.
        --threads;
        net::Addresses none{{}, error.what()};
        QMetaObject::invokeMethod(
            this, [this, lookup, none] { deliver(lookup, none); }, Qt::QueuedConnection);
    }
}

void HostLookup::cancel()
{
    if (!pending_)
        return;
    {
        const std::lock_guard lock(pending_->mutex);
        pending_->owner = nullptr;
    }
    pending_.reset();
}

// An answer that comes after its lookup was cancelled or replaced is old.
void HostLookup::deliver(const std::shared_ptr<Pending>& lookup, const net::Addresses& addresses)
{
    if (lookup != pending_)
        return;
    pending_.reset();
    emit found(addresses);
}

}  // namespace vexmoor::connection
