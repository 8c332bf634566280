// A bare pseudo-terminal whose other end the test drives itself, for replies cut
// into exactly the pieces a case needs.
#pragma once
#include "pty_endpoint.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QSocketNotifier;

namespace kvd::test {

class Scripted_Peer : public QObject {
    Q_OBJECT
public:
    // Links the terminal as COMport in folder.
    Scripted_Peer(const QString& folder, int port);
    ~Scripted_Peer() override;

    // Called with each command line (without its carriage return) as it arrives.
    std::function<void(const std::string&)> On_Line;
    void Send(const std::string& text);
    // Sends text after delay_ms, from the event loop.
    void Send_Later(const std::string& text, int delay_ms);

private:
    sim::Pty_Endpoint Pty;
    QSocketNotifier* Notifier = nullptr;
};

} // namespace kvd::test
