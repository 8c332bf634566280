// kvd738 serve's server: the line's page and its JSON API over HTTP (Qt HttpServer), read
// from the production log opened read-only in a thread of its own, so that a log that
// does not answer holds no request past its time: the request gets 503 instead.
#pragma once
#include <QHostAddress>
#include <QHttpServer>
#include <QObject>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kvd {

class Production_Log;

// What a request is answered with.
struct Http_Reply {
    QHttpServerResponder::StatusCode Status = QHttpServerResponder::StatusCode::Ok;
    QByteArray Type; // the body's MIME type
    QByteArray Body;
};

class Line_Server : public QObject {
public:
    // log: the location the reader opens (again after a failure) for reading only; a
    // request the log has not answered within answer_within gets 503.
    explicit Line_Server(std::string log, std::chrono::milliseconds answer_within = std::chrono::seconds(5));
    ~Line_Server() override;
    Line_Server(const Line_Server&) = delete;
    Line_Server& operator=(const Line_Server&) = delete;

    // Answers on address and port (0: a free one): the port, or 0 and why in error.
    quint16 Listen(const QHostAddress& address, quint16 port, QString& error);

private:
    struct Pending;
    // A read of the log for a request; nothing when the log could not answer.
    using Read = std::function<std::optional<Http_Reply>(Production_Log&)>;

    void Route();
    // Answers through the reader, or with 503 at the deadline, whichever comes first.
    void Answer_From_Log(QHttpServerResponder&& responder, Read read);
    Http_Reply Read_Log(const Read& read);

    const std::string Location;
    const std::chrono::milliseconds Answer_Within;
    QHttpServer Http;
    QThread Reader_Thread;
    QObject Reader;                      // lives in Reader_Thread: what runs there is posted to it
    std::unique_ptr<Production_Log> Log; // opened, used and closed in Reader_Thread only
};

} // namespace kvd
