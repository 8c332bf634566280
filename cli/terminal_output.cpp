/*
 * Writes result and message lines around one redrawable progress line on standard error. Every
 * plain line first wipes the progress line if it is drawn, then prints and flushes. Drawn records
 * whether the terminal is showing the progress line at that moment.
 */
#include "terminal_output.h"

#include <QtGlobal>

#include <cstdio>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace kvd {

bool Stderr_Is_Terminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr));
#else
    return ::isatty(STDERR_FILENO);
#endif
}

void Terminal::Out(const std::string& line, bool failed)
{
    // Failed lines are printed even under quiet.
    if (Quiet && !failed)
        return;
    Wipe();
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

void Terminal::Err(const std::string& line)
{
    Wipe();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void Terminal::Draw(const std::string& line)
{
    if (!Shows_Progress)
        return;
    // The carriage return goes back to column 0 and ESC [K clears the rest of the line, so a
    // shorter line leaves no tail of the longer one drawn before it.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    Drawn = true;
}

void Terminal::Wipe()
{
    if (!Drawn)
        return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    Drawn = false;
}

} // namespace kvd
