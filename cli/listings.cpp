/*
 * Builds the plain-text parts listing, ports listing and help text, each returned as one string
 * for the caller to print. Parts come from every family's table, in the order Families gives.
 * Ports come from a single snapshot of the COM routes, with the table's location added last. Help
 * is the parser's text for the options Cli_Options sets up, followed by a fixed tail.
 */
#include "listings.h"

#include "cli_options.h"
#include "cli_texts.h"
#include "job.h"
#include "port_names.h"

#include <QFileInfo>

namespace kvd {

namespace T = Cli_Texts;

std::string Parts_Listing()
{
    std::string text;
    for (const Device_Family* family : Families())
        for (const Device_Record& row : family->Table)
            text += QString("%1 %2 %3 %4\n")
                        .arg(row.Part_Name, -11)
                        .arg(family->Program_Name, -8)
                        .arg(row.Type_Label, -14)
                        .arg(row.Memory_Label)
                        .toStdString();
    return text;
}

std::string Ports_Listing()
{
    std::string text;
    const Com_Routes routes = Com_Port_Routes(); // one look at the machine for all items
    // Covers COM1 to COM<Com_Count>; route n sits at index n - 1.
    for (int n = 1; n <= Com_Count; ++n) {
        const Com_Route& route = routes[size_t(n - 1)];
        // A number kept for an adapter that has no path gets the Nowhere_Text line and nothing
        // more.
        if (route.Path.isEmpty() && !route.Adapter.isEmpty()) {
            text += Nowhere_Text(n, route).toStdString() + '\n';
            continue;
        }
        const QFileInfo info(route.Path);
        // A symbolic link is shown with where it points: "path -> target".
        const QString target = info.isSymLink() ? route.Path + " -> " + info.symLinkTarget() : route.Path;
        text += QString("COM%1 %2 %3%4\n")
                    .arg(n)
                    .arg(target, -48)
                    .arg(QString::fromStdString(Com_Port_Exists(route) ? T::Present : T::Absent))
                    .arg(route.Adapter.isEmpty() ? QString() : QString::fromStdString(" " + T::Number_Kept))
                    .toStdString();
    }
    // Every listing ends with the line saying where the COM table is kept.
    return text + QString::fromStdString(T::Com_Table_Place).arg(Com_Table_Path()).toStdString() + '\n';
}

std::string Help_Text()
{
    // A fresh parser set up by Cli_Options, so the help lists exactly the options that set-up
    // declares.
    QCommandLineParser parser;
    const Cli_Options o;
    o.Set_Up(parser);
    return parser.helpText().toStdString() + T::Help_Tail;
}

} // namespace kvd
