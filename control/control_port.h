// A station's control port: JSON Lines requests and their replies over a Unix-domain
// socket or TCP, and the station's events (its run's and its own) to every client as they
// happen. Any number of clients may watch; one at a time controls (opens a job, starts,
// stops, puts back, acknowledges), from its first such request until it goes.
#pragma once
#include "control_address.h"
#include "station_state.h"

#include <QJsonObject>
#include <QObject>

#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>

class QIODevice;
class QLocalServer;
class QTcpServer;

namespace kvd {

class Control_Port final : public QObject, private Station_Watcher {
public:
    // Watches station from now on (the station must outlive the port); clients come once
    // Listen has succeeded.
    Control_Port(Station& station, Control_Settings settings);
    ~Control_Port() override;
    Control_Port(const Control_Port&) = delete;
    Control_Port& operator=(const Control_Port&) = delete;

    // "" once it listens, else why not. A socket file left by a station that has gone is
    // replaced; one that a program still listens on, or a file that is no socket, is not.
    std::string Listen();
    // Where it listens, the TCP port the system chose filled in.
    std::string Where() const;

    // Longer lines are answered with an error and not read.
    static constexpr qsizetype Longest_Line = 64 * 1024;
    // The chips' ends kept for a client that asks for those since one it saw.
    static constexpr size_t Chips_Kept = 10000;
    // A client that lets more than this wait unread is closed: it never holds the station.
    static constexpr qint64 Most_Unread = 16 * 1024 * 1024;

private:
    struct Client;
    struct Reply;
    static Reply Refusal(const QString& code, const std::string& why);
    void Accept(QIODevice* socket, const std::string& peer);
    void Read(Client& client);
    void Take_Line(Client& client, QByteArray line);
    void Refuse_Token(Client& client, const QJsonValue& id, const std::string& why);
    void Answer(Client& client, const QJsonObject& request, const QJsonValue& id);
    Reply Act(Client& client, const QString& type, const QJsonObject& request);
    Reply Open(const QJsonObject& request);
    Reply Start(const QJsonObject& request);
    Reply Chips_Since(const QJsonObject& request);
    std::optional<Reply> Site_Of(const QJsonValue& value, const std::string& not_one, size_t& site) const;
    QJsonObject Status(const Client& client) const;
    void Send(Client& client, const QJsonObject& line);
    void Send_All(const QJsonObject& line);
    void Close(Client& client, bool at_once);
    // The client is gone: nothing more is read from it or sent to it.
    void Forget(Client& client);

    void On_Run_Event(const Run_Event& event) override;
    void On_Station_Event(const Station_Event& event) override;

    Station& Line;
    Control_Settings Settings;
    std::unique_ptr<QLocalServer> Local_Server;
    std::unique_ptr<QTcpServer> Tcp_Server;
    std::list<std::unique_ptr<Client>> Clients;
    Client* Controller = nullptr;
    int Clients_Seen = 0;
    // While a request is answered, the events it causes wait for its reply.
    bool Answering = false;
    std::vector<QJsonObject> Held;
    uint64_t Chips_Ended = 0;
    std::deque<QJsonObject> Chips; // the last chip_ended lines, oldest first
};

} // namespace kvd
