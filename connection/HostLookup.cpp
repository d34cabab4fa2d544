#include "connection/HostLookup.h"

#include <QMetaObject>

#include <atomic>
#include <system_error>
#include <thread>

namespace vexmoor::connection {

namespace {

std::atomic<int> threads{0};

}  // namespace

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
    auto lookup = std::make_shared<ThreadAnswer>(this);
    pending_ = lookup;
    ++threads;
    try {
        std::thread([this, lookup, name = host.toStdString(), port, family] {
            net::Addresses found = net::lookUp(name, port, family);
            // `this` is only touched on its own thread, if it still waits.
            lookup->post([this, lookup, found = std::move(found)] { deliver(lookup, found); });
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
    pending_->forget();
    pending_.reset();
}

// An answer that comes after its lookup was cancelled or replaced is old.
void HostLookup::deliver(const std::shared_ptr<ThreadAnswer>& lookup, const net::Addresses& addresses)
{
    if (lookup != pending_)
        return;
    pending_.reset();
    emit found(addresses);
}

}  // namespace vexmoor::connection
