/*
 * Carries out three trust commands: making a key pair, signing a job file and adding a supervisor
 * with a PIN. Each prints its filled result text on standard output. On any failure it gives the
 * helper's reason on standard error through Refuse, with Exit_Usage.
 */
#include "trust_command.h"

#include "cli_texts.h"
#include "exit_codes.h"
#include "job_file.h"
#include "job_signature.h"
#include "production_text_fill.h"
#include "production_texts.h"
#include "supervisors.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace kvd {

namespace T = Cli_Texts;

namespace {

int Refuse(const std::string& why)
{
    std::fprintf(stderr, "%s: %s\n", T::Program.c_str(), why.c_str());
    return Exit_Usage;
}

// A line of standard input after prompt on standard error, not echoed when it comes from a
// terminal; false at the end of input.
bool Read_Secret_Line(const std::string& prompt, std::string& line)
{
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    termios before{};
    // A terminal is assumed only when its settings can also be read, because those same settings
    // are restored after reading.
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
    if (terminal) {
        termios quiet = before;
        // With ECHO off the typed PIN is not shown; ECHONL still echoes the newline, so the next
        // prompt starts on its own line.
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        // TCSAFLUSH drops input typed before the change, so nothing typed ahead is taken as the
        // PIN.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = bool(std::getline(std::cin, line));
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    else
        std::fputc('\n', stderr);
    return read;
}

} // namespace

int Run_Key_New(const Trust_Request& request)
{
    std::string key_id;
    if (const std::string error = Make_Key_Pair(request.File, request.Name, key_id); !error.empty())
        return Refuse(error);
    std::printf("%s\n", Filled(T::Key_Made, request.File, request.Name, key_id).c_str());
    return Exit_Done;
}

int Run_Sign(const Trust_Request& request)
{
    std::string error;
    if (!Sign_Job(request.File, request.Key, error))
        return Refuse(error);
    // The signature is checked again only to name its signer; with no signer the text gets an
    // empty name.
    const Job_Signature_Check check = Check_Job_Signature(request.File, nullptr);
    std::printf("%s\n", Filled(T::Job_Signed, request.File, check.Signer ? Signer_Text(*check.Signer) : "").c_str());
    return Exit_Done;
}

int Run_Supervisor_Add(const Trust_Request& request)
{
    const std::string file = System_Trust().Supervisors;
    std::string pin, again;
    // The second prompt is asked only when the first read succeeded; an empty first PIN is refused
    // like the end of input.
    const bool read = Read_Secret_Line(Filled(T::Pin_Prompt, request.Badge), pin)
                      && Read_Secret_Line(T::Pin_Again, again);
    if (!read || pin.empty()) {
        // Both strings are wiped before each refusal, whichever of them was filled.
        Wipe_Secret(pin);
        Wipe_Secret(again);
        return Refuse(T::No_Pin);
    }
    const bool same = pin == again;
    // again is wiped as soon as it has been compared; pin is kept only to be added.
    Wipe_Secret(again);
    if (!same) {
        Wipe_Secret(pin);
        return Refuse(Production_Texts::Supervisor_Pins_Differ);
    }
    // The directory holding the supervisors file is created if it is absent, before the supervisor
    // is added to the file.
    QDir().mkpath(QFileInfo(QString::fromStdString(file)).absolutePath());
    if (const std::string error = Add_Supervisor(file, request.Badge, request.Name, pin); !error.empty())
        return Refuse(error);
    std::printf("%s\n", Filled(T::Supervisor_Added, request.Badge, request.Name, file).c_str());
    return Exit_Done;
}

} // namespace kvd
