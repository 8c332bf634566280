// kvd738: the command-line programmer. A Qt event loop, no widgets.
#include "cli_texts.h"
#include "gang.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromStdString(kvd::Cli_Texts::Program));
    return kvd::Cli_Main(QCoreApplication::arguments());
}
