/*
 * Builds a test production line and drives it like an automatic chip handler. Handler_Line starts
 * one empty-socket board simulator per site, copies the 8051 fixture image, writes a job naming
 * each board's COM1 port with a BCD serial field and the image's CRC, and can launch kvd738
 * station on that job with a Unix control socket. Handler_Sim connects to that socket, sends
 * compact JSON requests one per line and reads one JSON object per line. Run waits for readiness,
 * fills and starts every site, then reacts to each site's events and refills a site as soon as its
 * board_idle arrives. Check_Against_Log afterwards compares the sorted chips with the SQLite log's
 * rows.
 */
#include "handler_sim.h"

#include "chip_lookup.h"
#include "fixture_files.h"
#include "job_file.h"
#include "mcs51_table.h"
#include "production_log.h"
#include "saved_job.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace kvd::test {

Handler_Line::Handler_Line(int sites, const QStringList& board_arguments)
{
    // Every board starts with an empty socket, so Place alone decides what sits in each one.
    for (int i = 0; i < sites; ++i)
        Sims.push_back(std::make_unique<Sim_Process>(QStringList{"--socket", "empty"} + board_arguments));
    const QString image = Dir.filePath("app.ihx");
    QFile::copy(Fixture("blink_51.ihx"), image);
    Production_Job job;
    job.Part = Part.toStdString();
    for (const auto& sim : Sims)
        job.Ports.push_back((sim->Folder() + "/COM1").toStdString());
    job.Operations = {"write " + image.toStdString(), "verify " + image.toStdString()};
    job.Image = image.toStdString();
    job.Serial = Serial_Field{0x7F0, 4, Serial_Form::Bcd};
    job.Serial_Start = 100000;
    job.Log = Log().toStdString();
    std::string error;
    // A CRC or job write that fails is recorded as a test failure rather than thrown, so the
    // object is still built and later steps fail visibly.
    job.Image_Crc = File_Crc({Job_Operation::Write, image.toStdString()}, *Find_Device(Osprey_Family().Table, job.Part), error);
    if (!job.Image_Crc || !Write_Job(Job().toStdString(), job, error))
        ADD_FAILURE() << "cannot write the handler's job: " << error;
}

Handler_Line::~Handler_Line()
{
    // If the station never started or has already exited, there is nothing to stop. Otherwise it
    // gets SIGTERM so it can end cleanly, is killed after a minute, and the final wait reaps it.
    if (Station_Process.state() == QProcess::NotRunning)
        return;
    Station_Process.terminate();
    if (!Station_Process.waitForFinished(60000))
        Station_Process.kill();
    Station_Process.waitForFinished();
}

bool Handler_Line::Start_Station(const QStringList& arguments)
{
    // Only standard output is read here; the station's standard error passes straight to the
    // test's.
    Station_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Station_Process.start(KVD738_CLI_PATH, QStringList{"station", Job(), "--control", "unix:" + Control()} + arguments);
    QByteArray out;
    // Reads until a full line has arrived or 20 s pass with no output; the station counts as
    // listening only when that output carries the control-port announcement.
    while (!out.contains('\n') && Station_Process.waitForReadyRead(20000))
        out += Station_Process.readAllStandardOutput();
    return out.contains("control port on unix:");
}

std::vector<Sim_Process*> Handler_Line::Boards() const
{
    std::vector<Sim_Process*> boards;
    for (const auto& sim : Sims)
        boards.push_back(sim.get());
    return boards;
}

// Runs gets one Site_Run per board. A failed connection only sets Error, and Run then returns
// false at once.
Handler_Sim::Handler_Sim(const QString& control, std::vector<Sim_Process*> boards, const QString& name)
    : Boards(std::move(boards)), Name(name), Runs(Boards.size())
{
    Socket.connectToServer(control);
    if (!Socket.waitForConnected(10000))
        Error = "cannot connect to the station's control port: " + Socket.errorString().toStdString();
}

bool Handler_Sim::Send(const QJsonObject& request)
{
    Socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    // waitForBytesWritten can return false when everything had already gone out, so an empty write
    // buffer also counts as sent.
    return Socket.waitForBytesWritten(10000) || Socket.bytesToWrite() == 0;
}

QJsonObject Handler_Sim::Read(int timeout_ms)
{
    QElapsedTimer waited;
    waited.start();
    // Loops because a read may bring only part of a line; each wait lasts the remaining time, at
    // least 1 ms. On timeout it returns an empty object, which callers treat as silence.
    while (!Socket.canReadLine() && waited.elapsed() < timeout_ms)
        Socket.waitForReadyRead(int(std::max<qint64>(1, timeout_ms - waited.elapsed())));
    if (!Socket.canReadLine())
        return {};
    return QJsonDocument::fromJson(Socket.readLine()).object();
}

// A hello, and the station's run_ready while it checks its log and boards.
bool Handler_Sim::Wait_Ready(int timeout_ms)
{
    // Two tries. A hello reply carrying ready ends the wait at once; otherwise it waits for a
    // run_ready event and asks again.
    for (int asked = 0; asked < 2; ++asked) {
        const int id = ++Next_Id;
        Send({{"type", "hello"}, {"id", id}});
        QJsonObject line;
        // Skips events and other replies until the reply with this hello's id.
        while (!(line = Read(timeout_ms)).isEmpty() && line.value("id").toInt() != id) {
        }
        if (line.value("ready").toBool())
            return true;
        while (!(line = Read(timeout_ms)).isEmpty() && line.value("type").toString() != "run_ready") {
        }
    }
    Error = "the station did not get ready";
    return false;
}

bool Handler_Sim::Place(size_t site, Handler_Fault fault)
{
    Site_Run& run = Runs[site];
    Sim_Process& board = *Boards[site];
    // A chip that passed is put back only where the last chip passed and is still there.
    if (fault == Handler_Fault::Verify_Fails && !(run.Chip_In && run.Last_Passed))
        fault = Handler_Fault::None;
    run.Fault = fault;
    // A chip that passed stays where it is with no remove or insert, so its flash keeps the last
    // serial and its verify fails.
    if (fault == Handler_Fault::Verify_Fails)
        return true;
    // Chip_In is cleared before the insert, so a failed insert leaves the site marked empty.
    if (run.Chip_In && board.Socket_Command("remove") != "ok") {
        Error = "board " + std::to_string(site + 1) + " would not give its chip up";
        return false;
    }
    run.Chip_In = false;
    const QString part = fault == Handler_Fault::Wrong_Chip ? Handler_Line::Wrong_Part : Handler_Line::Part;
    if (const QString answer = board.Socket_Command("insert " + part); answer != "ok") {
        Error = "board " + std::to_string(site + 1) + " would not take a chip: " + answer.toStdString();
        return false;
    }
    run.Chip_In = true;
    return true;
}

bool Handler_Sim::Start(size_t site)
{
    Site_Run& run = Runs[site];
    // Awaiting_Busy makes only the first site_busy after this start count as a latency. End is
    // cleared so that a start where no chip begins is sorted with an empty End.
    run.Busy = true;
    run.Awaiting_Busy = true;
    run.End = {};
    run.Asked.start();
    // Sites are numbered from 1 on the wire.
    return Send({{"type", "start"}, {"id", ++Next_Id}, {"sites", QJsonArray{int(site) + 1}}, {"operator", Name}});
}

bool Handler_Sim::Run(int cycles, const std::function<Handler_Fault(int cycle)>& fault, int timeout_ms)
{
    if (!Error.empty() || !Wait_Ready(timeout_ms))
        return false;
    int placed = 0;
    // The first pass puts at most one chip in each site. With 3 sites and 5 cycles, sites 1–3 get
    // cycles 0–2, and cycles 3 and 4 go to whichever sites go idle first.
    for (size_t site = 0; site < Runs.size() && placed < cycles; ++site)
        if (!Place(site, fault(placed++)) || !Start(site))
            return false;
    const auto busy = [&] { return std::any_of(Runs.begin(), Runs.end(), [](const Site_Run& r) { return r.Busy; }); };
    while (busy()) {
        const QJsonObject line = Read(timeout_ms);
        if (line.isEmpty()) {
            Error = "the station said nothing for " + std::to_string(timeout_ms) + " ms";
            return false;
        }
        const QString type = line.value("type").toString();
        // Only a refused reply ends the run. Replies that were accepted carry no site, so the
        // range check below skips them.
        if (type == "reply" && !line.value("ok").toBool()) {
            Error = "a request was refused: " + QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString();
            return false;
        }
        const int number = line.value("site").toInt();
        // Lines without a site in range, such as replies and run_ready, are ignored.
        if (number < 1 || size_t(number) > Runs.size())
            continue;
        const size_t site = size_t(number - 1);
        Site_Run& run = Runs[site];
        if (type == "site_busy" && run.Awaiting_Busy) {
            run.Awaiting_Busy = false;
            Latencies.push_back(double(run.Asked.nsecsElapsed()) / 1e6);
        } else if (type == "chip_begun" && run.Fault == Handler_Fault::Board_Stops) {
            Boards[site]->Pause();
            run.Paused = true;
        } else if (type == "chip_ended") {
            run.End = line;
        } else if (type == "board_idle" && run.Busy) {
            run.Busy = false;
            if (std::exchange(run.Paused, false))
                Boards[site]->Resume();
            // The pass bin is used only when the outcome is "done". Last_Passed lets a later
            // Verify_Fails fault apply to this site.
            const bool passed = line.value("outcome").toString() == "done";
            Sorted.push_back({number, run.Fault, passed, line, run.End});
            run.Last_Passed = passed;
            if (placed < cycles && (!Place(site, fault(placed++)) || !Start(site)))
                return false;
        }
    }
    return true;
}

std::vector<std::string> Handler_Sim::Check_Against_Log(const QString& location) const
{
    std::vector<std::string> differs;
    std::string error;
    const std::unique_ptr<Production_Log> log =
        Production_Log::Open(location.toStdString(), error, Production_Log::Access::Read_Only);
    if (!log)
        return {"the log cannot be read: " + error};
    std::set<qint64> serials;
    for (const Sorted_Chip& chip : Sorted) {
        const std::string which = "site " + std::to_string(chip.Site) + ", "
                                  + QJsonDocument(chip.Idle).toJson(QJsonDocument::Compact).toStdString();
        // The bin must match the chip_ended result. An empty End has no result, so its chip
        // belongs in the fail bin.
        if (chip.Pass_Bin != (chip.End.value("result").toString() == "passed"))
            differs.push_back("sorted against its end: " + which);
        if (chip.End.isEmpty())
            continue; // no chip was begun: the log has no row for it
        // A missing serial reads as -1, and a repeated -1 is reported as sorted twice.
        const qint64 serial = chip.End.value("serial").toInteger(-1);
        if (!serials.insert(serial).second)
            differs.push_back("serial " + std::to_string(serial) + " sorted twice");
        const auto rows = Find_Serial(*log, uint64_t(serial));
        if (!rows || rows->size() != 1) {
            differs.push_back("serial " + std::to_string(serial) + ": not one row in the log");
            continue;
        }
        const QJsonObject row = Chip_Json(rows->front());
        // These fields must be equal, value for value, between the chip_ended event and
        // Chip_Json's form of the log row.
        for (const char* field : {"port", "serial", "result", "operation", "reason", "operations", "fields"})
            if (chip.End.value(field) != row.value(field))
                differs.push_back("serial " + std::to_string(serial) + ": " + field + " "
                                  + QJsonDocument(QJsonObject{{"end", chip.End.value(field)}, {"log", row.value(field)}})
                                        .toJson(QJsonDocument::Compact)
                                        .toStdString());
        if (row.value("operator").toString() != Name)
            differs.push_back("serial " + std::to_string(serial) + ": operator " + row.value("operator").toString().toStdString());
    }
    // rows stays -1 if the count cannot be read. The count is compared with the distinct serials
    // sorted, so extra log rows or missing chips both show up.
    qint64 rows = -1;
    log->Select("SELECT count(*) FROM chips", {}, [&](const QSqlQuery& query) { rows = query.value(0).toLongLong(); });
    if (rows != qint64(serials.size()))
        differs.push_back("the log has " + std::to_string(rows) + " chips, the handler sorted "
                          + std::to_string(serials.size()));
    return differs;
}

} // namespace kvd::test
