// A line of simulated boards with its job and log, and the operator at Station's window,
// shared by Station's window tests.
#pragma once
#include "station_window.h"

#include "control_port.h"

#include "fixture_files.h"
#include "job_file.h"
#include "log_rows.h"
#include "mcs51_table.h"
#include "saved_job.h"
#include "server_log.h"
#include "sim_process.h"

#include <QAccessible>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace kvd {
// Each test file its own copy: these are the tests' words, not the product's.
namespace {

using test::Sim_Process;

using test::Process_Cluster;
using test::Server_Log;

const QString Part = "AT89C2051";
const char* const Erase = "10"; // the board's erase command, as the traffic log shows it
// A board that refuses every block written: each chip fails at its write.
QStringList Failing_Chip() { return {"--chip", Part, "--refuse", "11"}; }

// What assistive technology reads of a widget.
QString Spoken(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// A bound on a hang only: the simulators answer in well under a second a chip.
bool Wait_Until(const std::function<bool()>& done, int ms = 60000) { return QTest::qWaitFor(done, ms); }

// A line: boards, each a simulator with its own arguments, and a job that programs the
// 8051 blink image with a serial number into each, its log beside it.
struct Line {
    // erase_first: the job erases each chip before its write, as a fresh line's does; log:
    // where the job keeps its log, an SQLite file beside it when ""; com_names: the boards
    // are COM1, COM2 … of one ports folder, as a line's are named, else each is the COM1 of a
    // folder of its own, named by its path; fields: the job's fields beside its serial number.
    explicit Line(const std::vector<QStringList>& boards, const Line_Rules& rules = {}, bool erase_first = true,
                  const QString& log = {}, bool com_names = false, const std::vector<std::string>& fields = {})
        : Com_Names(com_names)
    {
        if (!log.isEmpty())
            Log = log;
        if (com_names)
            Ports_Guard = std::make_unique<test::Port_Folder_Guard>(Ports_Dir.path());
        for (const QStringList& arguments : boards)
            Boards.push_back(com_names ? std::make_unique<Sim_Process>(arguments, int(Boards.size()) + 1, Ports_Dir.path())
                                       : std::make_unique<Sim_Process>(arguments));
        const QString image = Dir.filePath("app.ihx");
        QFile::copy(test::Fixture("blink_51.ihx"), image);
        Production_Job job;
        job.Part = Part.toStdString();
        for (size_t board = 0; board < Boards.size(); ++board)
            job.Ports.push_back(Port(board).toStdString());
        job.Operations = {"write " + image.toStdString(), "verify " + image.toStdString()};
        if (erase_first)
            job.Operations.insert(job.Operations.begin(), "erase");
        job.Image = image.toStdString();
        job.Serial = Serial_Field{0x7F0, 4, Serial_Form::Bcd};
        job.Serial_Start = 100000;
        job.Log = Log.toStdString();
        job.Rules = rules;
        std::string error;
        for (const std::string& field : fields)
            job.Fields.push_back(Parse_Chip_Field(field, error).value());
        const std::optional<uint32_t> crc =
            File_Crc({Job_Operation::Write, image.toStdString()}, *Find_Device(Osprey_Family().Table, job.Part), error);
        EXPECT_TRUE(crc) << error;
        job.Image_Crc = crc;
        EXPECT_TRUE(Write_Job(Job.toStdString(), job, error)) << error;
    }
    static QStringList Chip() { return {"--chip", Part}; }
    // A board whose chip takes a few seconds: 38400 baud and a moment before each reply.
    static QStringList Slow_Chip() { return {"--chip", Part, "--baud", "38400", "--delay", "2"}; }

    // The job's name for the board's port.
    QString Port(size_t board) const
    {
        return Com_Names ? QString("COM%1").arg(board + 1) : Boards.at(board)->Folder() + "/COM1";
    }
    int Erases(size_t board) const { return int(Boards.at(board)->Lines_Received().count(Erase)); }
    // The board switched off and its port gone, as a pulled adapter's: its link goes too, so
    // that the freed pseudo-terminal, which another test's board may get, is never reached.
    void Pull(size_t board)
    {
        Boards.at(board)->Kill();
        QFile::remove(Com_Names ? Boards[board]->Folder() + "/" + Port(board) : Port(board));
    }

    bool Com_Names;
    QTemporaryDir Dir, Ports_Dir;
    std::unique_ptr<test::Port_Folder_Guard> Ports_Guard;
    QString Job = Dir.filePath("line3.job"), Log = Dir.filePath("line3.db");
    std::vector<std::unique_ptr<Sim_Process>> Boards;
};

// The window as the operator finds it: the job typed or scanned into its field, then the
// operator's name, each ended by Enter.
struct Operator {
    // trust: the line's trusted keys and supervisors; none unless given. station: the
    // station's name as its command line gives it (--station), none unless given.
    explicit Operator(const Line& line, const QString& name = "Ann", Line_Trust trust = {}, const std::string& station = {})
        : Window(std::move(trust))
    {
        Window.State().Set_Name(station);
        Window.show();
        QTest::keyClicks(Field("txtJob"), line.Job);
        QTest::keyClick(Field("txtJob"), Qt::Key_Return);
        if (!name.isEmpty()) {
            QTest::keyClicks(Field("txtOperator"), name);
            QTest::keyClick(Field("txtOperator"), Qt::Key_Return);
        }
    }
    QLineEdit* Field(const char* name) { return Window.findChild<QLineEdit*>(name); }
    QWidget* Tile(int site) { return Window.findChild<QFrame*>(QString("tileSite%1").arg(site)); }
    QPushButton* Button(const QString& name) { return Window.findChild<QPushButton*>(name); }
    QString Readiness() { return Spoken(Window.findChild<QLabel*>("lblReady")); }
    QString Tile_Says(int site) { return Spoken(Tile(site)); }
    // Whether site's tile reads state (its words after "Site N (port): ").
    bool Shows(int site, const QString& state)
    {
        const QString said = Tile_Says(site);
        return said.mid(said.indexOf("): ") + 3).startsWith(state);
    }
    bool Wait_Shows(int site, const QString& state) { return Wait_Until([&] { return Shows(site, state); }); }
    bool Wait_Ready() { return Wait_Until([&] { return Readiness() == "ready"; }); }
    void Key(Qt::Key key) { QTest::keyClick(&Window, key); }
    QString Banners()
    {
        QStringList said;
        for (QLabel* label : Window.findChildren<QLabel*>(QRegularExpression("^lblBanner")))
            said << Spoken(label);
        return said.join('\n');
    }
    QString Totals() { return Spoken(Window.findChild<QLabel*>("lblTotals")); }

    Station_Window Window;
};

// A control port beside the window's keys, as Station's --control gives one, on a Unix
// socket in the line's folder: the socket's path.
QString Control_Beside(Operator& op, const Line& line)
{
    const QString path = line.Dir.filePath("station.control");
    std::string error;
    const std::optional<Control_Settings> settings = Read_Control_Settings("unix:" + path.toStdString(), "", error);
    EXPECT_TRUE(settings) << error;
    if (!settings)
        return {};
    auto port = std::make_unique<Control_Port>(op.Window.State(), *settings);
    EXPECT_EQ(port->Listen(), "");
    op.Window.Keep(std::move(port));
    return path;
}

// One column of the log's rows, read through the test's own connection.
QStringList Column(const test::Log_Rows& rows, const QString& statement)
{
    QSqlQuery query(QSqlDatabase::database(rows.Connection_Name()));
    EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

// The line events the log holds: "kind|port|operator", oldest first.
QStringList Line_Events(const QString& log)
{
    return Column(test::Log_Rows(log), "SELECT kind || '|' || port || '|' || COALESCE(\"operator\", '') FROM line_events ORDER BY id");
}

// The station records its line events from a thread of its own: they are in the log shortly.
void Expect_Line_Events(const QString& log, const QStringList& events)
{
    Wait_Until([&] { return Line_Events(log) == events; }, 10000);
    EXPECT_EQ(Line_Events(log), events);
}

// The serial number a PASS tile says it wrote.
qint64 Serial_On(const QString& tile)
{
    const QRegularExpressionMatch m = QRegularExpression("serial (\\d+)").match(tile);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace
} // namespace kvd
