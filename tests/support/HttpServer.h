#pragma once
// A loopback HTTP/1.1 server for tests: answers every request through a handler the test
// gives, and records what was asked. Runs in the test's thread on 127.0.0.1 only.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct HttpRequest {
    QByteArray method;
    QByteArray target; // exactly as sent: absolute "http://host/path?query" through a proxy
    QList<QPair<QByteArray, QByteArray>> headers;

    // The first header of that name (case-insensitive), or an empty value.
    QByteArray header(const QByteArray& name) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/html";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Headers and half of the body go out, then the connection stays open: a page whose
    // load never completes.
    bool neverComplete = false;
    // Nothing goes out until releaseHeld(): whoever waits for the answer waits until then.
    bool held = false;
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    explicit HttpServer(std::function<HttpResponse(const HttpRequest&)> handler, QObject* parent = nullptr);
    ~HttpServer() override;

    quint16 port() const;
    QList<HttpRequest> requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // Answers held so far and not yet released.
    int heldCount() const { return int(held_.size()); }
    // Sends every held answer.
    void releaseHeld();

Q_SIGNALS:
    void requestReceived(const testsupport::HttpRequest& request);

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpRequest& request);

    std::function<HttpResponse(const HttpRequest&)> handler_;
    QTcpServer* server_;
    QHash<QTcpSocket*, QByteArray> pending_; // bytes received but not yet a whole request
    QList<HttpRequest> requests_;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> held_;
};

} // namespace testsupport
