// A TCP port on 127.0.0.1 that takes connections and never answers: the system completes
// each connection from the listening socket's queue, and nothing ever reads from it.
#pragma once
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvd::test {

class Silent_Server {
public:
    Silent_Server()
    {
        Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (Socket < 0 || bind(Socket, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(Socket, 16) != 0
            || getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        Port = ntohs(address.sin_port);
    }
    ~Silent_Server()
    {
        if (Socket >= 0)
            close(Socket);
    }
    Silent_Server(const Silent_Server&) = delete;
    Silent_Server& operator=(const Silent_Server&) = delete;

    // A log's address on the port, with settings as its query when given.
    QString Address(const QString& settings = {}) const
    {
        return QString("postgresql://kvd@127.0.0.1:%1/production%2").arg(Port).arg(settings.isEmpty() ? "" : "?" + settings);
    }
    int Port = 0; // 0: the port could not be opened

private:
    int Socket = -1;
};

} // namespace kvd::test
