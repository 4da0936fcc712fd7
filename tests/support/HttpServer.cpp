/*
 * Runs a loopback HTTP/1.1 server that answers each request through the test's handler and records
 * it. accept gives every new connection an empty buffer in pending_. readFrom adds the incoming
 * bytes to that buffer and cuts out each complete request (head plus Content-Length body). It
 * records the request, emits requestReceived and passes it to answer. answer either writes the
 * response, stores it in held_ until releaseHeld, or writes half of it and takes the socket out of
 * pending_ so nothing more is read from it. A connection leaves pending_ and is deleted when it
 * disconnects.
 */
#include "HttpServer.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <utility>
#include <stdexcept>

namespace testsupport {

// Searches in the order the headers were sent, so with duplicate names the first one wins.
QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

// Only the status number matters to clients; codes not listed here get a generic word in the
// status line.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

} // namespace

HttpServer::HttpServer(std::function<HttpResponse(const HttpRequest&)> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QTcpServer(this))
{
    // The tests route the browser through an application proxy; this server never uses it.
    server_->setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system choose a free port, which port() reads back. A failure throws, so a
    // test cannot go on without its server.
    if (!server_->listen(QHostAddress(QHostAddress::LocalHost), 0))
        throw std::runtime_error("test server cannot listen on 127.0.0.1: " + server_->errorString().toStdString());
    connect(server_, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer()
{
    // Open connections go with the server; none may call back into a half-destroyed object.
    for (QTcpSocket* socket : server_->findChildren<QTcpSocket*>())
        socket->disconnect(this);
}

quint16 HttpServer::port() const
{
    return server_->serverPort();
}

// Loops until no connection is pending, because one newConnection signal can stand for several.
// Both lambdas have this as their context, so they are cut off when the server object goes.
void HttpServer::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::readFrom(QTcpSocket* socket)
{
    if (!pending_.contains(socket))
        return; // a connection left hanging on purpose
    // This reference points into the pending_ entry. answer can remove that entry, which is why
    // the loop checks pending_ again before going on.
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // Several requests may come on one connection, one after the other.
    for (;;) {
        // For example, "GET / HTTP/1.1\r\nHost: a\r\n\r\n" gives headEnd 23 and, with no
        // Content-Length, a total of 23 + 4 + 0 = 27, the whole buffer.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Splitting on '\n' leaves a '\r' at the end of each line, which trimmed() removes.
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        HttpRequest request;
        // With a proxy the target is the absolute address. A missing part leaves method or target
        // empty instead of failing.
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // Lines with no colon, or with nothing before it, are skipped.
            if (colon <= 0)
                continue;
            const QByteArray key = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({key, value});
            // If Content-Length appears more than once, the last one counts. A value that is not a
            // number counts as 0.
            if (key.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        const qsizetype total = headEnd + 4 + contentLength;
        if (buffer.size() < total)
            return; // the body is still on its way
        // Removes only this request's bytes, so the next loop pass starts at the next request on
        // the same connection.
        buffer.remove(0, total);
        requests_.append(request);
        Q_EMIT requestReceived(request);
        answer(socket, request);
        if (!pending_.contains(socket))
            return; // left hanging: whatever follows on it goes unanswered
    }
}

void HttpServer::releaseHeld()
{
    // held_ is emptied before anything is written. A QPointer is null once its socket has been
    // deleted, and such an answer is dropped.
    const auto held = std::exchange(held_, {});
    for (const auto& [socket, bytes] : held)
        if (socket)
            socket->write(bytes);
}

void HttpServer::answer(QTcpSocket* socket, const HttpRequest& request)
{
    // Without a handler every request gets the default response: 200, text/html, empty body.
    const HttpResponse response = handler_ ? handler_(request) : HttpResponse{};
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    // The length is always the body's size, even for HEAD, where the body itself is left out.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Uncacheable unless the handler says otherwise.
    if (std::none_of(response.headers.begin(), response.headers.end(),
                     [](const auto& h) { return h.first.compare("Cache-Control", Qt::CaseInsensitive) == 0; }))
        head += "Cache-Control: no-store\r\n";
    for (const auto& [key, value] : response.headers)
        head += key + ": " + value + "\r\n";
    head += "\r\n";
    // The whole answer waits. The socket stays in pending_, so further requests on it are still
    // read.
    if (response.held) {
        held_.append({socket, head + response.body});
        return;
    }
    if (response.neverComplete) {
        // The length promises the whole body; half of it comes, the rest never does.
        socket->write(head + response.body.left(response.body.size() / 2));
        socket->flush();
        // With the socket gone from pending_, later bytes on it are ignored, and the loop in
        // readFrom stops.
        pending_.remove(socket);
        return;
    }
    socket->write(head + (request.method == "HEAD" ? QByteArray() : response.body));
}

} // namespace testsupport
