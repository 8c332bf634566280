// kvd738 serve as a test runs it: a child process on a free port of 127.0.0.1, and plain
// HTTP requests to it.
#pragma once
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

namespace kvd::test {

// One HTTP reply, reduced to what the tests check; when the request times out, Status stays 0 and
// every other field stays empty.
struct Http_Answer {
    int Status = 0; // 0: no answer
    QByteArray Type, Policy, Body;
};

inline std::ostream& operator<<(std::ostream& out, const Http_Answer& answer)
{
    return out << answer.Status << " " << answer.Type.toStdString() << "\n" << answer.Body.toStdString();
}

inline Http_Answer Request(const QString& url, const QByteArray& verb = "GET", int timeout_ms = 60000)
{
    QNetworkAccessManager manager;
    // Without this, a proxy set in the environment could take requests meant for 127.0.0.1.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* reply = manager.sendCustomRequest(QNetworkRequest(QUrl(url)), verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop ends on whichever comes first, the reply or the timeout; isFinished below tells the
    // two apart.
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
    Http_Answer answer;
    if (reply->isFinished()) {
        answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.Type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        answer.Policy = reply->rawHeader("Content-Security-Policy");
        answer.Body = reply->readAll();
    }
    reply->deleteLater();
    return answer;
}

// A body that is not a JSON object, an empty one included, gives an empty object.
inline QJsonObject Json_Of(const Http_Answer& answer) { return QJsonDocument::fromJson(answer.Body).object(); }

// kvd738 serve on a free port of 127.0.0.1, stopped with the object.
class Serve_Process {
public:
    explicit Serve_Process(const QString& log)
    {
        // Port 0 lets the system choose a free port, which the server then prints as part of its
        // address.
        Process.start(KVD738_CLI_PATH, {"serve", "--log", log, "--listen", "127.0.0.1:0"});
        static const QRegularExpression address("(http://127\\.0\\.0\\.1:\\d+)/");
        QByteArray said;
        while (!address.match(QString::fromUtf8(said)).hasMatch() && Process.waitForReadyRead(30000))
            said += Process.readAllStandardOutput();
        Url = address.match(QString::fromUtf8(said)).captured(1);
        EXPECT_FALSE(Url.isEmpty()) << said.toStdString() << Process.readAllStandardError().toStdString();
    }
    ~Serve_Process()
    {
        Process.kill();
        Process.waitForFinished();
    }
    Http_Answer Get(const QString& path, const QByteArray& verb = "GET") const { return Request(Url + path, verb); }

    QProcess Process;
    QString Url;
};

} // namespace kvd::test
