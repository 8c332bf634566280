/*
 * Feeds the pseudo-terminal's master side into the Qt event loop: a read notifier triggers line
 * splitting for On_Line, and sends write back on the same terminal.
 */
#include "scripted_peer.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

namespace kvd::test {

Scripted_Peer::Scripted_Peer(const QString& folder, int port)
    : Pty(QFile::encodeName(folder).toStdString(), port)
    , Notifier(new QSocketNotifier(Pty.Master(), QSocketNotifier::Read, this))
{
    connect(Notifier, &QSocketNotifier::activated, this, [this] {
        Pty.Read_Lines([this](const std::string& line) {
            if (On_Line)
                On_Line(line);
        });
    });
}

// The notifier goes before the terminal it watches.
Scripted_Peer::~Scripted_Peer() { delete Notifier; }

void Scripted_Peer::Send(const std::string& text) { Pty.Write_All(text); }

void Scripted_Peer::Send_Later(const std::string& text, int delay_ms)
{
    // Text is captured by value so that it outlives the caller; with this as the context, the
    // timer is dropped if the peer goes first.
    QTimer::singleShot(delay_ms, this, [this, text] { Send(text); });
}

} // namespace kvd::test
