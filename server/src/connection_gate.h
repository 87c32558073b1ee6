#pragma once

#include "kivoru_server/server.h"

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

namespace kivoru::server {

// The HTTP server with a waiting room in front of httplib's request handling. httplib would give
// every connection a worker thread for as long as it lives, so slow or idle clients could hold
// them all. Here one thread waits for all connections until a whole request has arrived (head
// and body, within ConnectionLimits and the body limit) and only then hands it to a worker,
// which lets httplib parse and answer it from that buffer; between requests a kept-alive
// connection goes back to the waiting room.
class GatedHttpServer : public httplib::Server {
public:
    using Note = std::function<void(const std::string &)>;
    // note: one line for the log about each refused connection or request head.
    GatedHttpServer(const ConnectionLimits &limits, std::size_t maxBodyBytes, Note note);
    ~GatedHttpServer() override;

    // After binding: a longer queue of connections not yet accepted than httplib's five, which
    // drops the handshakes of a burst of clients (they retry only after a second).
    void widenBacklog();

    // Closes every connection and joins the gate's threads. Call after listening has ended.
    void closeConnections();

    // From a handler: the connection closes after this answer, because the request's body was
    // left unread.
    static void closeAfterThisAnswer();

private:
    class Gate;
    friend class Gate;

    bool process_and_close_socket(socket_t sock) override;
    bool serveRequest(httplib::Stream &stream, bool closeConnection, bool &connectionClosed);

    std::unique_ptr<Gate> m_gate;
};

} // namespace kivoru::server
