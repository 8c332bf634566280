// What a run tells its front end, as events of one type: the run, its boards, each chip
// and operation, progress, rounds, the log's trouble and notes, the end.
#pragma once
#include "checksums.h"
#include "job.h"
#include "production_log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

// How a chip, a board or a whole run ended, the worst last: a run ends as the worst of
// its boards.
enum class Run_Outcome { Done, Chip_Failed, Refused, Unreachable, Interrupted };

// Why, for a machine: one stable word for each kind of result (Code_Word).
enum class Result_Code {
    Ok,
    Failed,           // the chip routines learned nothing more
    Verify_Mismatch,
    Not_Blank,
    Block_Refused,    // a write's block
    Not_A_Block,      // a read's reply
    Wrong_Signature,
    Lock_Refused,
    Lock_Not_Read_Back,
    Lock_Unreadable,
    Fuses_Unread,
    File_Refused,     // a file that cannot be loaded
    Image_Changed,    // the run's image no longer has its CRC-32
    File_Unwritable,
    No_Reply,         // the board stopped answering
    Port_Lost,
    Unreachable,      // the port will not open or leads nowhere
    No_Board,         // no KVD-738 answers on the port
    Port_Held,        // another program holds the board's port
    Log_Lost,         // the production log cannot record
    Counter_Refused,  // a serial start that would move the counter back
    Interrupted,
    File_Note,        // what a file that loaded leaves to know
    Log_Note,         // what the log says of its counter or its journal
    Image_Override,   // the run programs another image than its job file's, on purpose
    Usage,            // a command line or job that cannot run as given (a front end's)
    Not_Found,        // a look-up that finds nothing: a serial number never handed out
    List_Short,       // a list with too few free records for the chips asked
    List_Refused,     // a list the log does not hold, or a record that does not fit its field
};
// "verify_mismatch"
std::string Code_Word(Result_Code code);
// "chip_failed"
std::string Outcome_Word(Run_Outcome outcome);
// The number the production log keeps with a chip for its outcome: kvd738's exit code for
// it, so that a row reads as the run that wrote it.
int Logged_Code(Run_Outcome outcome);

// How a board's start ended: the chip's result, or why no chip was begun.
struct Board_Result {
    std::string Port;
    Run_Outcome Outcome = Run_Outcome::Done;
    Result_Code Code = Result_Code::Ok;
    std::string Step;   // the operation that failed or was cut short, "" when none
    std::string Reason; // why, for the summary
    double Seconds = 0;
    bool Chip = false;                        // the board answered and a chip was begun
    std::optional<uint64_t> Serial;           // the chip's number, when it has one
    std::vector<Operation_Result> Operations; // each operation's result, in order
    bool Log_Failed = false;                  // the chip could not be recorded: no chip follows
    std::string Signature;                    // the chip's, when the job read it
    std::vector<Field_Value> Fields;          // what the chip took for each field
    // The chip of this start passed every operation, whether or not the log took its end.
    bool Passed = false;
};

// Why a chip that did not pass failed, as the log keeps it: its failing operation's own
// line, which says most, or the reason of a chip cut short before that operation ran.
std::string Failure_Detail(const Board_Result& result);
// Whose fault it was that a chip did not pass: a stop's, its board's or port's, the log's,
// else the chip's own.
Chip_Cause Cause_Of(const Board_Result& result);

// What an operation's line shows, as figures.
struct Operation_Figures {
    std::optional<int32_t> Bytes;       // done, compared or read
    std::optional<int32_t> Image_Bytes; // a write's file, from 0 up to its end
    std::string File;
    std::optional<Checksums> Sums; // a write's image (before its number), a read's, a sum's file
};

struct Run_Counts {
    int Round = 0; // rounds ended
    int Passed = 0, Failed = 0;
    int Chip_Failed = 0; // of the failed, those that failed of themselves (Chip_Cause::Chip)
    // Passed over the chips judged (passed or failed of themselves), in percent; 0 before
    // the first: a chip stopped, or failed by its board or the log, says nothing of the chips.
    double Yield() const { return Passed + Chip_Failed ? 100.0 * Passed / (Passed + Chip_Failed) : 0.0; }
    Run_Counts& operator+=(const Run_Counts& more)
    {
        Round += more.Round;
        Passed += more.Passed;
        Failed += more.Failed;
        Chip_Failed += more.Chip_Failed;
        return *this;
    }
};

struct Run_Event {
    enum class Kind {
        Run_Started,       // Job_Name, Part, Image, Image_Crc, Ports
        Board_Ready,       // the board can record its chips
        Run_Ready,         // every board is ready: chips may begin
        Board_Unreachable, // Device, Text (why), Code
        Chip_Begun,        // Serial, Result.Fields
        Operation_Begun,   // Operation
        Progress,          // Operation, Done of Total bytes; at most ten a second a board
        Operation_Ended,   // Operation, Text, More, Code, Reason, Figures, Serial
        Chip_Ended,        // Result, Counts
        Board_Idle,        // Result: the board's start has ended, chip or none; it may start again
        Round_Ended,       // Counts, Boards (this round's)
        Round_Refused,     // Text (why), Code: a list short of records for the round, or the log; nothing began
        Log_Trouble,       // Text (why, naming the log), Detail (where the chip's end was kept), Code
        Note,              // Text, File ("" for the log's), Code
        Exchange,          // --verbose: Text, Sent, Seconds
        Run_Ended,         // Outcome, Reason (why it stopped), Counts, Boards (each one's worst)
    };
    Run_Event() = default;
    explicit Run_Event(Kind kind) : What(kind) {}

    Kind What = Kind::Note;
    int Board = -1;   // the board's place among the job's ports; -1 for the run as a whole
    std::string Port; // its name as given

    std::string Device; // the port named with the device behind it: "COM1 (/dev/ttyUSB0)"
    Job_Operation Operation = Job_Operation::Id;
    std::string Text;              // what is said; an operation's line after its word ("ok, 2048 bytes")
    std::vector<std::string> More; // lines that follow an operation's (a fuse byte's bits)
    std::string File;
    std::string Detail;
    std::string Reason;
    Result_Code Code = Result_Code::Ok;
    Operation_Figures Figures;
    std::optional<uint64_t> Serial;
    int32_t Done = 0, Total = 0;
    bool Sent = false;
    double Seconds = 0; // an exchange's time since the run began
    Board_Result Result;
    Run_Counts Counts;
    std::vector<Board_Result> Boards;
    Run_Outcome Outcome = Run_Outcome::Done;

    std::string Job_Name, Part, Image;
    std::optional<uint32_t> Image_Crc;
    std::vector<std::string> Ports;
};

// A front end: each event on the thread that owns the run, in the order it happened for
// each board.
class Run_Observer {
public:
    virtual ~Run_Observer() = default;
    virtual void On_Event(const Run_Event& event) = 0;
};

} // namespace kvd
