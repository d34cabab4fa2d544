/*
 * Runs the hosting side across threads: the menu click opens the server, while the connect,
 * execute and disconnect handlers drive a Pump and post their window changes to the UI queue.
 * hostPump lives from connect to disconnect. connectApplied ties the two sides together, holding
 * back sending until the arrival effects have run.
 */
#include "link/GameLinkImpl.h"
#include "link/LinkError.h"

namespace vexmoor::link {

// Puts "500 " in front and turns each CR LF pair into one space; a lone CR or LF stays. So "a",
// CR, LF, "b" becomes "500 a b".
std::string hostingErrorMessage(const std::string& error)
{
    std::string text = "500 ";
    for (std::size_t i = 0; i < error.size(); ++i) {
        if (error[i] == '\r' && i + 1 < error.size() && error[i + 1] == '\n') {
            text += ' ';
            ++i;
        } else {
            text += error[i];
        }
    }
    return text;
}

void GameLink::Impl::FileListenItemClick()
{
    window.setStatus("Luisteren...");
    if (auto error = IdTCPServer1.activate()) {
        window.setStatus("Luisteren mislukt");
        window.setListenChecked(false);
        window.showMessage("Kan niet luisteren op poort " + std::to_string(config.listenPort) + ": " + *error);
        return;
    }
    window.setListenChecked(true);
}

void GameLink::Impl::IdTCPServer1Connect(Connection& connection)
{
    // Until the UI thread has run these effects (and with them the new
    // game, which may post "C"), the pump sends nothing.
    connectApplied = std::make_shared<std::atomic<bool>>(false);
    hostPump = std::make_unique<Pump>(connection, outbox, ui, window);
    // The task holds its own share of the flag, so if it runs late it cannot release a later
    // connection's sending.
    ui.post([self = this, applied = connectApplied, address = connection.peerAddress()] {
        self->window.setListenChecked(false);
        self->FHosting = true;
        self->window.setStatus("Verbonden met: " + address);
        self->window.playLinkSound("connect");
        self->window.newGame();
        *applied = true;
    });
}

void GameLink::Impl::IdTCPServer1Execute(Connection& connection)
{
    try {
        if (*connectApplied)
            hostPump->Send();
        hostPump->Wait();
        hostPump->Read();
    } catch (const LinkError& error) {
        // An error caused by our own teardown is no fault of the link.
        if (!connection.interrupted()) {
            ui.post([&w = window, message = hostingErrorMessage(error.what())] {
                w.setStatus("500-Onbekende Interne Fout");
                w.showMessage(message);
            });
        }
        connection.interrupt();
    }
}

void GameLink::Impl::IdTCPServer1Disconnect(Connection&)
{
    // Dropped while the connection still exists, since the pump's destructor detaches its doorbell
    // from it.
    hostPump.reset();
    ui.post([&w = window] {
        w.setStatus("Luisteren...");
        w.playLinkSound("disconnect");
    });
}

}  // namespace vexmoor::link
