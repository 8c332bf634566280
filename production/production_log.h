// The production log: counters of serial numbers, one per number space, and one row per
// chip, in an SQLite file or a PostgreSQL database (the same tables, with a version).
#pragma once
#include "chip_fields.h"
#include "serial_number.h"

#include <QDateTime>
#include <QtCore/qcontainerfwd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QSqlDatabase;
class QSqlQuery;
class QRegularExpressionMatch;
class QString;

namespace kvd {

struct Kept_Chip;
struct Kept_Event;
struct List_File;

// What is known of a chip before its first operation.
struct Chip_Start {
    std::string Job; // the job's name (Job_Name), the report's key
    std::string Port;
    std::string Part;
    std::string Image_File; // the image's file name as the operator knows it
    uint32_t Image_Crc = 0;
    bool Image_Override = false; // the run's image is not its job's, on purpose
    std::string Operator{};      // who stood at the station: a name or badge number, "" when none is known
    // Every field the chip takes a value for, the serial number's among them: a list's
    // must have been opened (Open_Lists).
    std::vector<Chip_Field> Fields{};
};

struct Operation_Result {
    std::string Operation; // the operation's word: "write"
    std::string Result;    // its line's text: "ok, 232 bytes", "FAILED at 0x0123 …"
};

// Why a chip did not pass: the chip itself, or what kept it from being judged: the
// operator's stop (Ctrl-C, STOP, a signal), its board or port (pulled, unreachable), the
// log. Only the chip's own failures count against the yield.
enum class Chip_Cause { Chip, Stopped, Board, Log };
std::string Cause_Word(Chip_Cause cause); // "chip", "stopped", "board", "log"
std::optional<Chip_Cause> Parse_Cause(const std::string& word);

// How a chip ended. A chip that did not pass spoils its serial number.
struct Chip_End {
    bool Passed = false;
    std::vector<Operation_Result> Operations; // those that ran, in order
    std::string Failing_Operation, Failure_Detail;
    int Exit_Code = 0;
    std::string Signature{}; // the chip's, when the job read it
    Chip_Cause Cause = Chip_Cause::Chip; // of a chip that did not pass
};

// A counter is a number space: by default one per log, whatever the part, the job, the
// image or the field are, so that a number is handed out once in the log; a name makes a
// separate one on purpose.
struct Counter_Key {
    std::string Name;   // "" for the log's own counter
    Serial_Field Field; // the run's field: its form says how far the numbers may go
};

// How the counter of a name ("" for the log's own) is named to the operator: "the log's
// counter", "the counter \"lot-b\"".
std::string Counter_Text(const std::string& name);

// Where a start given for a counter comes from: a job's only begins a counter that does
// not exist yet; the command line's may also move one forward, never back.
enum class Counter_Start { Seed, Move };

// A counter opened for a run: the chips of the run take their numbers from it.
struct Serial_Counter {
    int64_t Id = 0;
    Counter_Key Key;
    uint64_t Step = 1;
};

struct Begun_Chip {
    int64_t Id = 0;
    std::optional<uint64_t> Serial; // the number to write into this chip's image
    // Said by the one chip whose number leaves the counter or a list nearly spent, "" for the others.
    std::string Note;
    std::vector<Field_Value> Fields; // what the chip took, field by field, as its row keeps it
    std::vector<Field_Stamp> Stamps; // and the bytes for its own copy of the image
};

// What becomes of a list's record given to a chip that does not pass: Once, never given
// again; Again_If_Unwritten, free again when the chip failed before any byte of it was
// written (refused at its signature, its board unreachable).
enum class List_Rule { Once, Again_If_Unwritten };
std::string List_Rule_Text(List_Rule rule); // "once", "again_if_unwritten"
std::optional<List_Rule> Parse_List_Rule(const std::string& text);

// What list import is asked: the file into the list, which is made with the rule and
// secrecy given when it is new.
struct List_Import {
    std::string Name;
    std::string File;   // the file's path
    std::string Column; // a CSV's column, "" for a plain file or a CSV of one column
    bool Secret = false;
    std::optional<List_Rule> Rule; // none: once for a new list, the list's own for one that exists
};

// A list as the log holds it.
struct List_Summary {
    std::string Name;
    List_Rule Rule = List_Rule::Once;
    bool Secret = false;
    int64_t Free = 0, Given = 0, Spent = 0, Withdrawn = 0;
    struct File {
        std::string Name, Sha256, Column, Station;
        QDateTime Imported; // UTC
        int64_t Records = 0;
    };
    std::vector<File> Files;
    struct Withdrawal {
        std::string File;
        int64_t Line = 0;
        std::string Reason;
        QDateTime Time; // UTC
    };
    std::vector<Withdrawal> Withdrawals; // the records taken out, and why
};

// Something a line's window or its stop rules did: a site taken out or put back, a yield
// alarm or its acknowledgement, a lot complete, a stop.
struct Line_Event {
    std::string Port; // the site's, "" for the whole line
    std::string Kind; // a word for a machine: "site_out", "yield_alarm" …
    std::string Text; // what the operator was told
    std::string Operator{};
    std::string Supervisor{}; // who approved it: "NAME (badge B)", "" when nobody was asked
};

// An act that changes what the line does or what it has done, as the log's trail keeps it
// with its time, station and the system's user.
struct Trail_Act {
    std::string Kind;   // a word for a machine: "job_opened", "site_out", "chip" …
    std::string Text;   // what happened, in plain words
    std::string Port{}; // the site's, "" for the whole line
    std::string Operator{}, Supervisor{};
    std::string Before{}, After{}; // what it was before and after, where the act changes a value
    std::string Reason{};          // why, where a reason was asked
};

// A row of the trail: the act with where it stands in the chain. Its hash is the SHA-256 of
// every field here but its place and the hash itself, the previous row's hash among them:
// the chain, not the place, holds the order.
struct Trail_Row {
    int64_t Position = 0; // from 1, the chain's order
    std::string Time, Station, User;
    Trail_Act Act;
    std::string Chip{}; // the chip's id, for a chip's row
    std::string Previous_Hash, Hash;
};
// The hash a trail row's fields give.
std::string Trail_Hash(const Trail_Row& row);

// What a walk of the trail found: whether it holds from its first row to its last, else the
// first row that was changed, removed or put in between.
struct Trail_Verdict {
    bool Holds = false;
    int64_t Rows = 0;
    std::string Last_Hash; // the last row's, when it holds
    std::string Text;      // in plain words
};

// What the report's lines are: one per part, image and day, or one per station, site
// (station and port), operator, hour or day, so that a bad socket or a bad shift stands out.
enum class Report_By { Part_Image_Day, Station, Site, Operator, Hour, Day };

struct Report_Filter {
    std::string Since{}; // "YYYY-MM-DD": chips started on or after that day; "" for all
    std::string Job{};   // "" for every job
    std::string Until{}; // "YYYY-MM-DD": chips started on or before that day; "" for all
    bool Utc = false;    // days and hours in UTC rather than the station's local time
    Report_By By = Report_By::Part_Image_Day;
};

// A line's key holds what its Report_By groups by; the other fields stay empty.
struct Report_Line {
    std::string Part, Image, Day;
    uint32_t Image_Crc = 0;
    int Chips = 0, Passed = 0;
    std::map<std::string, int> Failed_By_Operation; // unfinished chips under "unfinished"
    std::map<std::string, int> Failed_By_Cause;     // by Cause_Word; unfinished chips have none
    // The chips that failed of themselves, and passed over those and the chips that passed, in
    // percent (0 for none): a chip stopped, or failed by its board or the log, was not judged.
    int Chip_Failures() const;
    double Yield() const;
    std::string Station{}, Port{}, Operator{};
    std::string Hour{}; // "14:00", with its Day
};

// A time as the log stores it: UTC, to the millisecond, in ISO form, so that its text sorts
// as its time does.
QString Log_Time_Text(const QDateTime& time);

// Who runs this program: the system's user name, as the trail records it.
std::string System_User();

// Whether the log is a PostgreSQL server's (postgresql:// or postgres://), not an SQLite file.
bool Is_Server_Log(const std::string& location);
// Why a server log's address cannot be used as written (a password in it, not the form
// postgresql://user@host[:port]/db[?settings], or a setting Read_Server_Settings refuses),
// "" when it can or the log is a file; parts, when given, takes the address's user, host,
// port, database and settings.
std::string Check_Server_Address(const std::string& location, QRegularExpressionMatch* parts = nullptr);

// One connection to the log, used by the thread that opened it: each board of a gang
// opens its own (they wait their turn in SQLite and never share a number).
class Production_Log {
public:
    // location: an SQLite file (created when missing) or postgresql://user@host[:port]/db,
    // host a name, an address or a socket folder written with %2F for each slash; the
    // password only from PGPASSWORD or ~/.pgpass; the time-outs in the query (see
    // server_settings.h), about ten seconds each when not set. Creates the tables on first
    // use (an older log's are brought up to date), refuses a newer schema, writes the chip
    // ends this station's journal keeps for the log, and marks every chip whose run has
    // ended without it as unfinished, its number spoiled. Nothing and the reason in error
    // when any of that fails.
    // Read_Only (a report, a look at a counter): the location must already hold a log, which
    // is read as it is, on a read-only file or by a role that may only read; nothing in it
    // changes.
    // stop, when given, is Stop_With's from the first statement on.
    // A connection that the server closed (restarted, or the session ended by its
    // administrator) is opened again by the next call, once: that call fails when it cannot
    // be, and the one after tries again. Not once the run has stopped.
    enum class Access { Create, Read_Only };
    static std::unique_ptr<Production_Log> Open(const std::string& location, std::string& error,
                                                Access access = Access::Create, const std::atomic<bool>* stop = nullptr);
    ~Production_Log();
    Production_Log(const Production_Log&) = delete;
    Production_Log& operator=(const Production_Log&) = delete;

    // How many chips Open found unfinished and marked.
    int Unfinished_Marked() const { return Unfinished; }
    // What Open did with the journal's chips, one line each for the operator.
    const std::vector<std::string>& Journal_Notes() const { return Journal_Said; }
    // Once stop is raised, a call under way and those still to come are given a moment
    // together, then cut: a server that does not answer, another station's lock on an
    // SQLite log (waited for up to 30 s otherwise).
    void Stop_With(const std::atomic<bool>& stop);
    // The reason the last call failed, naming the log: an unreachable or lost server, a
    // full disk, a spent counter.
    const std::string& Error() const { return Last_Error; }
    // Whether the last call was refused for what it asked (a counter moved back), not for
    // the log.
    bool Refused_Request() const { return Request_Refused; }
    // Whether the last call failed for a list with too few free records.
    bool Short_Of_Records() const { return Short; }

    // The key's counter, begun at start (1 when none is given) when it does not exist yet.
    // For one that does, a Seed start is ignored with a note naming its next number, and a
    // Move start moves it forward with a note, or is refused when below its next number.
    // A counter with no number left for the field is refused; one nearly spent has a note.
    std::optional<Serial_Counter> Open_Counter(const Counter_Key& key, std::optional<uint64_t> start,
                                               Counter_Start rule, uint64_t step, std::vector<std::string>& notes);
    // The next number of the key's counter, nothing in next when it does not exist yet;
    // false when the log cannot be read (Error() says why).
    bool Counter_Next(const Counter_Key& key, std::optional<uint64_t>& next);

    // The file's records into the list, in one transaction, progress told as records go
    // in: nothing at all when the file cannot be read, repeats a value (of its own or the
    // list's, named with both lines unless secret), was imported into the list before
    // (its SHA-256 is known), or asks a list that exists for another rule or for secrecy
    // it does not have. A secret list's values go into a table of their own.
    bool Import_List(const List_Import& import, const std::function<void(int64_t done, int64_t all)>& progress = {});
    // The lists (the one called name, unless "") with their records by state, their files
    // and the records withdrawn; nothing when the log cannot answer.
    std::optional<std::vector<List_Summary>> Lists(const std::string& name = {});
    // Takes the list's free records at lines (of the file so named; "" when the line is
    // in one file only) out of use, with why, in one transaction: none of them when any
    // is not a free record.
    bool Withdraw_Records(const std::string& list, const std::string& file, const std::vector<int64_t>& lines,
                          const std::string& reason);
    // Opens the lists the fields take records from, for a run: refused for a list the log
    // does not hold, one with no free record, or a free record whose value does not fit
    // its field (named by its line); a list nearly spent has a note.
    bool Open_Lists(const std::vector<Chip_Field>& fields, std::vector<std::string>& notes);
    // Whether every list opened holds a free record for each of chips chips: false when
    // the log cannot answer; short_of then says which list is short and how many are left
    // ("" when none is).
    bool Enough_Records(int64_t chips, std::string& short_of);
    // Takes the counter's next number (with a counter), each list field's next free record
    // and the date, and records the chip as running with them, in one transaction: no two
    // processes get one number or one record, and none is handed out without its row.
    std::optional<Begun_Chip> Begin_Chip(const Chip_Start& chip, const Serial_Counter* counter);
    // Records how the chip ended and, when it did not pass, spoils its number; committed
    // before it returns. When the log cannot take it, the chip's end is kept in the
    // station's journal for the next Open to write, and Kept() says so.
    bool End_Chip(int64_t chip_id, const Chip_End& end);
    // For the operator, after an End_Chip or a Record_Line_Event that failed: where the
    // chip's end or the event was kept, or that it could not be.
    const std::string& Kept() const { return Kept_Note; }
    // After an End_Chip that succeeded: the positions (from 1, in the chip's fields' order)
    // of the fields whose records went back to their lists.
    const std::set<int>& Returned_Fields() const { return Given_Back; }

    std::optional<std::vector<Report_Line>> Report(const Report_Filter& filter);

    // Records the event with this station and the time now, in the line's events and its
    // trail, committed before it returns. When the log cannot take it, the event is kept in
    // the station's journal, for the log's next use to write with its own time, and Kept()
    // says so.
    bool Record_Line_Event(const Line_Event& event);
    // Records the act in the trail with this station, the system's user and the time now,
    // committed before it returns.
    bool Record_Act(const Trail_Act& act);
    // The trail's rows in order, those whose time lies in the filter's days (Since, Until,
    // Utc); row is called for each. False, and Error() says why, when the log cannot answer.
    bool Trail(const Report_Filter& filter, const std::function<void(const Trail_Row&)>& row);
    // Walks the whole trail; nothing, and Error() says why, when the log cannot answer.
    std::optional<Trail_Verdict> Verify_Trail();

    // A look into the log for a lookup or the line's page, on a read-only log too: the
    // statement with its ? bound to values in order, row called for each row. False, and
    // Error() says why, when the log cannot answer (a server that does not answer in time).
    bool Select(const QString& statement, const QVariantList& values,
                const std::function<void(const QSqlQuery&)>& row);
    // The schema the log holds: a read-only log keeps an older one as it is.
    int Schema() const { return Version; }
    // A chip's operator as a statement reads it: "" in a log from before operators were recorded.
    QString Operator_Column() const { return Version < 3 ? "''" : "COALESCE(\"operator\", '')"; }
    // What follows "FROM chips" in a look at a range of chips by their start: SQLite's
    // planner, without statistics, takes an equality on the status, or an index that gives
    // a GROUP BY its order, for better than a day's range of a log of millions, and is told
    // which index to read (" INDEXED BY chips_time"); "" where it need not be.
    QString By_Start() const;
    // What a chip row's cause (Cause_Word, NULL for a chip that did not fail) is read from:
    // its column, or on a log from before schema 7 its exit code (130 a stop, 3 its board;
    // the log's own faults were not told apart).
    QString Cause_Column() const;

    // Who records the chips, line events and acts, and when: the station's name as its
    // settings give it ("" for this machine's host name) and the time now, unless a
    // generator of large logs or a test plays other times.
    void Record_As(const std::string& station, std::function<QDateTime()> clock = {});
    // For a generator of large logs: the calls between Begin_Batch and End_Batch share
    // one transaction, which End_Batch commits (a call that fails rolls it all back).
    bool Begin_Batch();
    bool End_Batch();

private:
    struct Connection;
    explicit Production_Log(std::unique_ptr<Connection> connection);

    bool Fail(const QSqlQuery& query);
    bool Fail(const std::string& reason);
    // The call fails for text, and the transaction under way is rolled back: false.
    bool Roll_Back(const std::string& text);
    // The same for what the call asked (Refused_Request).
    bool Refuse_Request(const std::string& text);
    // The same for a list short of free records (Short_Of_Records).
    bool Short_Of(const std::string& text);
    bool Begin(bool durable = true);
    // The session's settings on a connection just opened.
    bool Set_Up_Session();
    // Before a call uses the connection: opens it again when the server has closed it.
    bool Open_Again_If_Closed();
    bool Commit();
    bool Check_Schema();
    bool Create_Schema();
    bool Upgrade_To_2();
    bool Upgrade_To_3();
    bool Upgrade_To_4(const QString& id);
    bool Upgrade_To_5(const QString& id);
    bool Upgrade_To_6(const QString& id);
    bool Upgrade_To_7();
    // The row appended to the trail in the transaction under way: its position, previous
    // hash and hash filled in. PostgreSQL: stations take turns at the chain's end.
    bool Append_Trail(Trail_Row& row);
    // A row of this station and user for act, at the time now.
    Trail_Row Trail_Row_Of(const Trail_Act& act) const;
    // PostgreSQL: takes the chain's end for the transaction under way.
    bool Lock_Trail();
    QString Station_Name() const;
    Trail_Row Chip_Trail_Row(const QSqlQuery& chip, const char* status, const std::string& text) const;
    QString Secret_Values() const;
    // The connection's own prepared statement: prepared on first use, its values bound anew
    // by each caller; none, the transaction rolled back, when it cannot be prepared.
    QSqlQuery* Prepared(const QString& statement);
    // A list opened for a run.
    struct Opened_List {
        int64_t Id = 0;
        std::string Name;
        bool Secret = false;
        int64_t Records = 0; // all of them, whatever their state
        int64_t Mark = 0;    // the record whose taking leaves the list nearly spent, 0 for none
        int Uses = 0;        // records a chip takes: the fields that take from the list
        std::map<int64_t, std::string> Files; // file names by id
    };
    bool Take_Records(int64_t chip_id, const Chip_Start& chip, const std::optional<uint64_t>& serial,
                      const QDateTime& started, Begun_Chip& begun);
    bool Settle_Records(int64_t chip_id, const Chip_End& end);
    bool Spend_Records(int64_t chip_id);
    bool Import_Records(int64_t list_id, int64_t file_id, bool secret, const List_File& file,
                        const std::function<void(int64_t, int64_t)>& progress);
    std::string Repeated_Record(const std::string& list, int64_t list_id, bool secret, const List_File& file);
    bool Fits(const Opened_List& list, const Chip_Field& field);
    std::string File_Name(Opened_List& list, int64_t file_id);
    QString Now() const;
    QDateTime Now_Time() const;
    bool Mark_Unfinished();
    bool Spoil(const QSqlQuery& chip, const std::string& when);
    bool Hold_Chip(int64_t chip_id, bool hold);
    bool Write_End(const Kept_Chip& chip, bool durable, bool settle, bool& found);
    bool Write_Line_Event(const Kept_Event& kept, bool from_journal);
    // said: what was written, a line each.
    bool Write_Journal(std::vector<std::string>& said);

    std::unique_ptr<Connection> Db;
    int Unfinished = 0;
    int Version = 0; // the schema the log holds
    std::string Last_Error;
    bool Request_Refused = false;
    bool Short = false;
    std::map<int64_t, std::optional<uint64_t>> Serials; // of the chips begun and not yet ended
    std::set<int64_t> Took_Records;                     // of those, the ones that took a list's record
    std::set<int> Given_Back;                           // the last ended chip's fields given back
    std::map<std::string, Opened_List> Opened;         // the lists of the run, by name
    std::string Kept_Note;
    std::vector<std::string> Journal_Said;
    bool Reopening = false; // the connection is being opened again: its journal's writes do not reopen it
    std::string Station;              // "" for this machine's host name
    std::function<QDateTime()> Clock; // none for the time now
};

} // namespace kvd
