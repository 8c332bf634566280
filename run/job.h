// What a run is asked to do: the part, the boards' ports and the operations in order,
// once a command line or a job file has been read and checked.
#pragma once
#include "device_family.h"
#include "job_file.h"
#include "job_signature.h"
#include "loaded_image.h"
#include "chip_fields.h"
#include "serial_number.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

// What kvd738 can be asked to do, one per word on its command line. Sum needs no board.
enum class Job_Operation { Id, Erase, Blank, Write, Verify, Read, Lock, Read_Lock, Fuses, Sum };

struct Job_Step {
    Job_Operation Operation;
    std::string File;   // write, verify, read, sum
    int Lock_Level = 0; // lock: bits 1 to Lock_Level
    // -U's format letter: the one the file must be in, or is written in; nothing for
    // by content on reading and by the name's extension on writing.
    std::optional<Image_Format> Format = std::nullopt;
};

struct Port_Choice {
    std::string Name; // as given: "COM3" or a device path
    int Com = 0;      // 1 to 8 for COMn, 0 for a device path
};

// What a production run adds: a serial number in each chip, a row for each chip in the
// production log, the job file it came from, and rounds tray after tray.
struct Production_Settings {
    std::string Job_File; // --job, "" for none
    // The file the run's first write programs (not one a read of the run writes): the
    // serial numbers go into its chips' copies, and its CRC-32 into the log.
    std::string Image;
    uint32_t Image_Crc = 0;
    std::optional<Serial_Field> Serial; // the counter's field: of the serial fields, the one that holds fewest numbers
    std::vector<Chip_Field> Fields;     // every other field: a list's, a date's, the serial number's again
    std::optional<uint64_t> Serial_Start;
    bool Serial_Start_Moves = false; // typed on the command line: it may move the counter forward
    uint64_t Serial_Step = 1;
    bool Serial_Over = false; // every field may lie over the image's data
    std::string Counter; // the counter's name, "" for the part and field place's own
    std::string Log; // an SQLite file or a postgresql:// address, "" for none
    std::string Station; // --station or the job's station=, "" for the default (see Station_Name)
    Line_Rules Rules; // a line window's stop rules: kvd738 keeps them in a job it saves
    bool Repeat = false;
    bool Image_Override = false; // --image-override: the run programs another image than its job file's
    std::optional<Job_Signer> Signer; // who signed the job file, when it is signed
    std::string Job_Image;            // the job file's own image, which an override replaces
    // The run's first opening of the log records in its trail that the job was opened (and
    // any override): a front end that records the job's opening itself leaves it false.
    bool Trail_Job = false;

    // Whether each chip is checked against the image's CRC-32 and, with a log, recorded.
    bool Active() const { return !Job_File.empty() || !Log.empty(); }
    // Every field of a chip, the serial number's first.
    std::vector<Chip_Field> All_Fields() const;
    // Whether a field takes a list's records: a round needs one free for each of its chips.
    bool Takes_Records() const;
    // Of the serial fields (Serial and those among Fields), the one that holds the fewest
    // numbers becomes Serial, the counter's, so that every number it hands out fits each.
    void Order_Serial_Fields();
};

struct Job {
    const Device_Family* Family = nullptr;
    const Device_Record* Part = nullptr;
    std::vector<Port_Choice> Ports;
    std::vector<Job_Step> Steps;
    bool Quiet = false;
    bool Verbose = false;
    // Every board is asked whether it answers while the run opens, so that a board that
    // does not keeps the run from getting ready rather than failing its first chip.
    bool Reach_At_Open = false;
    // Before anything is erased, each chip's signature is read, where the part tells one
    // and the job does not begin with id: an empty socket or a wrong chip is no chip.
    bool Signature_First = false;
    Production_Settings Production;
};

// Whether the job works on files alone (every step a sum), so that no port is opened.
bool Needs_No_Board(const Job& job);

// The three families, in the order the listings give them.
const std::array<const Device_Family*, 3>& Families();

// The operation's word as typed ("read-lock"); every word, for a hint.
std::string Operation_Text(Job_Operation operation);
// The family's mode that carries out the operation.
Mode Operation_Mode(Job_Operation operation);
std::vector<std::string> Operation_Texts();

// A word of the operations as typed: a plain one, avrdude's -U (its value) or -e.
struct Operation_Word {
    enum class Kind { Plain, Update, Erase } What;
    std::string Text;
};
// A job file's operations as the words a command line would give them ("write app.hex"
// is write and app.hex; a step kept as its -U is that -U).
std::vector<Operation_Word> Stored_Operation_Words(const std::vector<std::string>& operations);
// The words in order into steps, each with what it takes; nothing and why the first
// word cannot be read.
std::optional<std::vector<Job_Step>> Read_Steps(const std::vector<Operation_Word>& words, std::string& error);
// A step as a job file keeps it, its file named as file: "write /jobs/app.hex", "lock 2",
// or with a format as its -U.
std::string Stored_Operation(const Job_Step& step, const std::string& file);

// Whether step number step reads into its file, or works on a file an earlier read of
// the run writes.
bool Read_In_Run(const Job& job, size_t step);
// The file step number step works on for the board on port. With several boards a
// read writes one file per board, the port's name before the extension
// (dump.COM1.hex; where another port's name ends alike, its whole name made fit for a
// file name: dump.a_COM1.hex), and a later write or verify of that name in the run means
// the board's own file; every other file is the name as given.
std::string Board_File(const Job& job, size_t step, const Port_Choice& port);

} // namespace kvd
