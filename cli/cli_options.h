// kvd738's options, built once for the parse and once for the help.
#pragma once
#include "cli_texts.h"
#include "run_texts.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace kvd {

// Each member is one option. A name list gives a short and a long form, and a single string gives
// one name. A third argument is the value name shown in the help, and it makes the option take a
// value; without it the option is a flag.
struct Cli_Options {
    QCommandLineOption Part{{"p", "part"}, QString::fromStdString(Cli_Texts::Part_Help), "NAME"};
    QCommandLineOption Port{{"P", "port"}, QString::fromStdString(Cli_Texts::Port_Help), "PORT"};
    QCommandLineOption List_Parts{"list-parts", QString::fromStdString(Cli_Texts::List_Parts_Help)};
    QCommandLineOption List_Ports{"list-ports", QString::fromStdString(Cli_Texts::List_Ports_Help)};
    QCommandLineOption Quiet{{"q", "quiet"}, QString::fromStdString(Cli_Texts::Quiet_Help)};
    QCommandLineOption Verbose{{"v", "verbose"}, QString::fromStdString(Cli_Texts::Verbose_Help)};
    // Update and Erase have only the single letters -U and -e, avrdude's own, and no long form.
    QCommandLineOption Update{"U", QString::fromStdString(Cli_Texts::Update_Help), "flash:OP:FILE[:F]"};
    QCommandLineOption Erase{"e", QString::fromStdString(Cli_Texts::Erase_Help)};
    // Help and Version are ordinary options, not the parser's addHelpOption or addVersionOption,
    // so the parser prints nothing for them and whoever reads the parse must act on them.
    QCommandLineOption Help{{"h", "help"}, QString::fromStdString(Cli_Texts::Help_Help)};
    QCommandLineOption Version{"version", QString::fromStdString(Cli_Texts::Version_Help)};
    QCommandLineOption Serial{"serial", QString::fromStdString(Cli_Texts::Serial_Help), "ADDR:BYTES[:FORM]"};
    QCommandLineOption Serial_Start{"serial-start", QString::fromStdString(Cli_Texts::Serial_Start_Help), "N"};
    QCommandLineOption Serial_Step{"serial-step", QString::fromStdString(Cli_Texts::Serial_Step_Help), "K"};
    QCommandLineOption Serial_Over{"serial-over", QString::fromStdString(Cli_Texts::Serial_Over_Help)};
    QCommandLineOption Serial_Counter{"serial-counter", QString::fromStdString(Cli_Texts::Serial_Counter_Help), "NAME"};
    QCommandLineOption Log{"log", QString::fromStdString(Cli_Texts::Log_Help), "FILE|URL"};
    QCommandLineOption Job{"job", QString::fromStdString(Cli_Texts::Job_Help), "FILE"};
    QCommandLineOption Save_Job{"save-job", QString::fromStdString(Cli_Texts::Save_Job_Help), "FILE"};
    QCommandLineOption Repeat{"repeat", QString::fromStdString(Cli_Texts::Repeat_Help)};
    QCommandLineOption Image_Override{"image-override", QString::fromStdString(Cli_Texts::Image_Override_Help)};
    QCommandLineOption No_Signature_Check{"no-signature-check", QString::fromStdString(Cli_Texts::No_Signature_Check_Help)};
    QCommandLineOption Since{"since", QString::fromStdString(Cli_Texts::Since_Help), "DATE"};
    QCommandLineOption Until{"until", QString::fromStdString(Cli_Texts::Until_Help), "DATE"};
    QCommandLineOption Utc{"utc", QString::fromStdString(Cli_Texts::Utc_Help)};
    QCommandLineOption Csv{"csv", QString::fromStdString(Cli_Texts::Csv_Help)};
    // The value name only shows the choices in the help. The parser takes any text here, and
    // Cli_Texts::Bad_By is the message for a word outside them.
    QCommandLineOption By{"by", QString::fromStdString(Cli_Texts::By_Help), "station|site|operator|hour|day"};
    QCommandLineOption Json{"json", QString::fromStdString(Cli_Texts::Json_Help)};
    QCommandLineOption Listen{"listen", QString::fromStdString(Cli_Texts::Listen_Help), "ADDRESS:PORT"};
    QCommandLineOption Field{"field", QString::fromStdString(Cli_Texts::Field_Help), "ADDR:BYTES:FORM=SOURCE"};
    QCommandLineOption Name{"name", QString::fromStdString(Cli_Texts::Name_Help), "NAME"};
    QCommandLineOption Column{"column", QString::fromStdString(Cli_Texts::Column_Help), "COLUMN"};
    QCommandLineOption Secret{"secret", QString::fromStdString(Cli_Texts::Secret_Help)};
    // As with By, the parser does not hold the value to once or again_if_unwritten;
    // Cli_Texts::Bad_Rule words the refusal.
    QCommandLineOption Rule{"rule", QString::fromStdString(Cli_Texts::Rule_Help), "once|again_if_unwritten"};
    QCommandLineOption Line{"line", QString::fromStdString(Cli_Texts::Line_Help), "N[,N...]"};
    QCommandLineOption File{"file", QString::fromStdString(Cli_Texts::File_Help), "FILE"};
    QCommandLineOption Reason{"reason", QString::fromStdString(Cli_Texts::Reason_Help), "TEXT"};
    QCommandLineOption Control{"control", QString::fromStdString(Cli_Texts::Control_Help), "ADDRESS"};
    QCommandLineOption Control_Token{"control-token", QString::fromStdString(Cli_Texts::Control_Token_Help), "FILE"};
    QCommandLineOption Operator{"operator", QString::fromStdString(Cli_Texts::Operator_Help), "NAME|BADGE"};
    // Station's help is built from a fixed prefix and Run_Texts' station-name help rather than
    // from Cli_Texts, so changing its wording means changing Run_Texts.
    QCommandLineOption Station{"station", QString::fromStdString("run, station: " + Run_Texts::Station_Name_Help), "NAME"};
    QCommandLineOption Trusted_Keys{"trusted-keys", QString::fromStdString(Cli_Texts::Trusted_Keys_Help), "DIR"};
    QCommandLineOption Key{"key", QString::fromStdString(Cli_Texts::Key_Help), "FILE"};
    QCommandLineOption Trail{"trail", QString::fromStdString(Cli_Texts::Trail_Help)};
    QCommandLineOption Verify_Trail{"verify-trail", QString::fromStdString(Cli_Texts::Verify_Trail_Help)};

    // Adds the options and the operations argument to a parser. It must run before the parser
    // processes the arguments, since an option that was not added is reported as unknown.
    void Set_Up(QCommandLineParser& parser) const
    {
        parser.setApplicationDescription(QString::fromStdString(Cli_Texts::Description));
        // All 44 members are in this list. The help lists options in the order they are added
        // here, and a member left out would not be recognised.
        parser.addOptions({Part, Port, Update, Erase, List_Parts, List_Ports, Quiet, Verbose, Help, Version, Serial,
                           Serial_Start, Serial_Step, Serial_Over, Serial_Counter, Log, Job, Save_Job, Repeat,
                           Image_Override, No_Signature_Check, Since, Until, Utc, Csv, By, Json, Listen, Control,
                           Control_Token, Operator, Station, Field, Name, Column, Secret, Rule, Line, File, Reason,
                           Trusted_Keys, Key, Trail, Verify_Trail});
        // Operations are positional, so the parser keeps them in the order given;
        // Operations_Syntax replaces the argument's name in the usage line.
        parser.addPositionalArgument("operations", QString::fromStdString(Cli_Texts::Operations_Help),
                                     QString::fromStdString(Cli_Texts::Operations_Syntax));
    }
};

} // namespace kvd
