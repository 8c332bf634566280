// kvd738's options, built once for the parse and once for the help.
#pragma once
#include "cli_texts.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace kvd {

struct Cli_Options {
    QCommandLineOption Part{{"p", "part"}, QString::fromStdString(Cli_Texts::Part_Help), "NAME"};
    QCommandLineOption Port{{"P", "port"}, QString::fromStdString(Cli_Texts::Port_Help), "PORT"};
    QCommandLineOption List_Parts{"list-parts", QString::fromStdString(Cli_Texts::List_Parts_Help)};
    QCommandLineOption List_Ports{"list-ports", QString::fromStdString(Cli_Texts::List_Ports_Help)};
    QCommandLineOption Quiet{{"q", "quiet"}, QString::fromStdString(Cli_Texts::Quiet_Help)};
    QCommandLineOption Verbose{{"v", "verbose"}, QString::fromStdString(Cli_Texts::Verbose_Help)};
    QCommandLineOption Update{"U", QString::fromStdString(Cli_Texts::Update_Help), "flash:OP:FILE[:F]"};
    QCommandLineOption Erase{"e", QString::fromStdString(Cli_Texts::Erase_Help)};
    QCommandLineOption Help{{"h", "help"}, QString::fromStdString(Cli_Texts::Help_Help)};
    QCommandLineOption Version{"version", QString::fromStdString(Cli_Texts::Version_Help)};

    void Set_Up(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QString::fromStdString(Cli_Texts::Description));
        parser.addOptions({Part, Port, Update, Erase, List_Parts, List_Ports, Quiet, Verbose, Help, Version});
        parser.addPositionalArgument("operations", QString::fromStdString(Cli_Texts::Operations_Help),
                                     QString::fromStdString(Cli_Texts::Operations_Syntax));
    }
};

} // namespace kvd
