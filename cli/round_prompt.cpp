/*
 * Reads the operator's answers from standard input one line at a time, without blocking in stdio.
 * Next_Line runs a local Qt event loop that wakes on input and checks the stop every 100 ms. Bytes
 * past the first newline stay in Pending for later calls. Next_Round loops over lines until one of
 * them decides the round.
 */
#include "round_prompt.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cerrno>

#include <unistd.h>

namespace kvd {

bool Round_Prompt::Next_Round(const std::function<bool()>& stopped)
{
    for (;;) {
        const std::optional<std::string> line = Next_Line(stopped);
        // The stop is checked again even when a line came, so a stop during the wait wins over an
        // Enter.
        if (!line || stopped())
            return false;
        const QString word = QString::fromStdString(*line).trimmed();
        // A blank or whitespace-only line means the next round.
        if (word.isEmpty())
            return true;
        if (word.compare("q", Qt::CaseInsensitive) == 0 || word.compare("quit", Qt::CaseInsensitive) == 0)
            return false;
        // The operator is shown the line as typed, untrimmed.
        Answer(*line);
    }
}

std::optional<std::string> Round_Prompt::Next_Line(const std::function<bool()>& stopped)
{
    // Read with read(2), not stdio: the loop below must never block in a buffered read.
    std::optional<std::string> line;
    auto take_line = [&] {
        const size_t end = Pending.find('\n');
        if (end == std::string::npos)
            return false;
        line = Pending.substr(0, end);
        Pending.erase(0, end + 1);
        return true;
    };
    // A line already buffered is returned without waiting, even after input has ended; a partial
    // line with no newline is never returned once input ends.
    if (take_line() || Input_Ended || stopped())
        return line;

    QEventLoop loop;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char bytes[256];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        // An interrupted read is retried on the next notification.
        if (count < 0 && errno == EINTR)
            return;
        // Zero is end of input; a failed read is treated the same way.
        if (count <= 0) {
            Input_Ended = true;
            loop.quit();
            return;
        }
        Pending.append(bytes, size_t(count));
        if (take_line())
            loop.quit();
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (stopped())
            loop.quit();
    });
    watch.start(100);
    loop.exec();
    return line;
}

} // namespace kvd
