#include "scripted_peer.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace kvd::test {

Scripted_Peer::Scripted_Peer(const QString& folder, int port)
{
    Master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(Master);
    unlockpt(Master);
    const QString slave_path = QString::fromLocal8Bit(ptsname(Master));
    Slave = ::open(ptsname(Master), O_RDWR | O_NOCTTY);
    termios tio{};
    tcgetattr(Slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(Slave, TCSANOW, &tio);
    const QString link = QDir(folder).filePath(QString("COM%1").arg(port));
    QFile::remove(link);
    QFile::link(slave_path, link);
    Notifier = new QSocketNotifier(Master, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, [this] {
        char chunk[256];
        const ssize_t n = ::read(Master, chunk, sizeof chunk);
        if (n <= 0)
            return;
        Pending.append(chunk, size_t(n));
        size_t end;
        while ((end = Pending.find('\r')) != std::string::npos) {
            const std::string line = Pending.substr(0, end);
            Pending.erase(0, end + 1);
            if (On_Line)
                On_Line(line);
        }
    });
}

Scripted_Peer::~Scripted_Peer()
{
    delete Notifier;
    ::close(Slave);
    ::close(Master);
}

void Scripted_Peer::Send(const std::string& text)
{
    if (::write(Master, text.data(), text.size()) != ssize_t(text.size()))
        qWarning("Scripted_Peer: short write");
}

void Scripted_Peer::Send_Later(const std::string& text, int delay_ms)
{
    QTimer::singleShot(delay_ms, this, [this, text] { Send(text); });
}

} // namespace kvd::test
