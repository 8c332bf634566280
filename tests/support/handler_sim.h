// A chip handler in software, driving a station as a line's automatic handler does: it
// places a chip in each board's socket (through the board simulator's control socket),
// starts that site over the station's control port, reads how the start ended, sorts the
// chip into the pass or the fail bin and places the next, each site on its own. Faults are
// placed on purpose: a wrong chip, a board that stops answering mid-chip, a chip that
// passed put back in its socket (its verify fails: its flash keeps the last serial's bits).
// Afterwards it checks each chip it sorted against the log's row for that chip.
#pragma once
#include "sim_process.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kvd::test {

enum class Handler_Fault { None, Wrong_Chip, Board_Stops, Verify_Fails };

// A start's end as the handler sorted it.
struct Sorted_Chip {
    int Site = 0; // from 1
    Handler_Fault Fault = Handler_Fault::None;
    bool Pass_Bin = false;
    QJsonObject Idle; // the start's board_idle line
    QJsonObject End;  // the chip's chip_ended line; empty when no chip was begun (a wrong chip)
};

// A line for a handler: boards with empty sockets, a job that writes and verifies the 8051
// image with a serial number into each chip (no erase: chips come from the reel blank), an
// SQLite log beside it, and kvd738 station on the job with its control port.
class Handler_Line {
public:
    static inline const QString Part = "AT89C2051";
    static inline const QString Wrong_Part = "AT89C4051"; // another signature, the same socket
    // board_arguments: kvd738-sim's, beside --socket empty, for every board.
    explicit Handler_Line(int sites, const QStringList& board_arguments = {});
    ~Handler_Line();
    Handler_Line(const Handler_Line&) = delete;
    Handler_Line& operator=(const Handler_Line&) = delete;

    // Starts kvd738 station on the job with more arguments (--operator …); true once it listens.
    bool Start_Station(const QStringList& arguments = {});
    std::vector<Sim_Process*> Boards() const;
    QString Control() const { return Dir.filePath("station.control"); }
    QString Job() const { return Dir.filePath("line3.job"); }
    QString Log() const { return Dir.filePath("line3.db"); }
    QProcess& Station() { return Station_Process; }

private:
    QTemporaryDir Dir;
    std::vector<std::unique_ptr<Sim_Process>> Sims;
    QProcess Station_Process;
};

class Handler_Sim {
public:
    // control: the station's control socket; boards: in site order; name: the handler's,
    // recorded with every chip as its operator.
    Handler_Sim(const QString& control, std::vector<Sim_Process*> boards, const QString& name);

    // Runs cycles chips through the sites, fault(cycle) saying what to place for each
    // (a chip that passed is put back only where the last chip passed; elsewhere a good one
    // goes in). False, and Error says why, when the station did not answer as it should.
    bool Run(int cycles, const std::function<Handler_Fault(int cycle)>& fault, int timeout_ms = 120000);
    // Each chip's end against the log's row for it, field for field, and the log's rows
    // against the chips sorted (none missing, none twice): what differs, one line each.
    std::vector<std::string> Check_Against_Log(const QString& log) const;

    const std::vector<Sorted_Chip>& Bins() const { return Sorted; }
    // Milliseconds from each start sent to its site_busy event.
    const std::vector<double>& Busy_Latencies() const { return Latencies; }
    std::string Error;

private:
    bool Send(const QJsonObject& request);
    QJsonObject Read(int timeout_ms);
    bool Wait_Ready(int timeout_ms);
    bool Place(size_t site, Handler_Fault fault);
    bool Start(size_t site);

    QLocalSocket Socket;
    std::vector<Sim_Process*> Boards;
    QString Name;
    int Next_Id = 0;
    // What the handler knows of a site: the chip in its socket and the start under way.
    struct Site_Run {
        bool Chip_In = false;     // a chip sits in the socket
        bool Last_Passed = false; // and it is the last one sorted, which passed
        bool Busy = false;
        bool Paused = false; // its board was stopped mid-chip
        Handler_Fault Fault = Handler_Fault::None;
        QElapsedTimer Asked; // since its start was sent, until its site_busy
        bool Awaiting_Busy = false;
        QJsonObject End;
    };
    std::vector<Site_Run> Runs;
    std::vector<Sorted_Chip> Sorted;
    std::vector<double> Latencies;
};

} // namespace kvd::test
