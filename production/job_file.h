// Job files: a production run written down (part, ports, operations, image, serial rule,
// log, the image's CRC-32) in Qt's INI form, so that the line runs it tray after tray.
#pragma once
#include "chip_fields.h"
#include "serial_number.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

// What stops a line's window, from its job: a lot of so many passed chips, a site with so
// many failures in a row, a yield below the alarm's once so many chips have ended. kvd738
// reads and keeps them and leaves them to the window.
struct Line_Rules {
    std::optional<uint64_t> Lot_Size;
    std::optional<int> Failures_In_A_Row;
    struct Yield_Alarm {
        double Percent = 0;
        int After = 0; // chips
    };
    std::optional<Yield_Alarm> Alarm;
};

struct Production_Job {
    std::string Part;
    std::vector<std::string> Ports;
    // kvd738's operations in order, each its word and what follows it: "erase",
    // "write app.hex", "lock 2", or a step with a format as its -U: "-U flash:r:dump.bin:i".
    std::vector<std::string> Operations;
    std::string Image; // the file the serial numbers go into and the CRC-32 belongs to
    std::optional<Serial_Field> Serial;
    std::vector<Chip_Field> Fields; // fields=: each ADDR:BYTES:FORM=SOURCE
    std::optional<uint64_t> Serial_Start;
    uint64_t Serial_Step = 1;
    bool Serial_Over = false;
    std::string Log; // an SQLite file or a postgresql:// address; "" for none
    std::optional<uint32_t> Image_Crc;
    bool Image_Unpinned = false;        // image_crc32=none: the image runs unchecked, on purpose
    std::optional<std::string> Counter; // counter=NAME: a number space named on purpose
    std::string Station;                // station=NAME: the name the log keeps its chips under, "" for the default
    Line_Rules Rules;
};

// "95 after 50": yield_alarm's value as a job file keeps it; nothing when it is not one
// (a percent above 0 up to 100, a whole number of chips from 1).
std::optional<Line_Rules::Yield_Alarm> Parse_Yield_Alarm(const QString& text);
QString Yield_Alarm_Text(const Line_Rules::Yield_Alarm& alarm);

// How a job file keeps a step with a format: "-U flash:r:/dumps/dump.bin:i".
inline const QString Update_Prefix = "-U ";

// avrdude's MEMORY:OP:FILE[:F] split as kvd738 reads it: the file is what follows the
// second colon, less a last field of one letter, the format, so that a Windows name
// (c:\image.hex) is still a file.
struct Update_Fields {
    QString Memory, Operation, File, Letter;
};
// Nothing when there is no colon at all.
std::optional<Update_Fields> Split_Update(const QString& request);

// The job in path, a signed one's without its signature group. File names in it (the image, an SQLite log, the files of write, verify
// and read) are taken from the job file's folder and come back as full paths. A key it
// does not know, a key given twice or no [job] group is refused, naming what it met.
std::optional<Production_Job> Read_Job(const std::string& path, std::string& error);
// Writes the job atomically, its file names relative to the job file's folder, signed with
// the secret key in key_file when one is given. An existing file that is not a job file
// is refused and left as it is.
bool Write_Job(const std::string& path, const Production_Job& job, std::string& error,
               const std::string& key_file = {});

// Signs the job file at path in place with the secret key in key_file, over its text (an
// earlier signature left out) and its image's bytes. False and why not.
bool Sign_Job(const std::string& path, const std::string& key_file, std::string& error);

// The name the log keeps a job's chips under, for the report: the job file's name, or
// without a job the image file's.
std::string Job_Name(const std::string& job_path, const std::string& image_path);
// "" when the image has the CRC-32 the job pins; else the refusal showing both.
std::string Check_Image_Crc(const std::string& image_path, uint32_t expected, uint32_t actual);

} // namespace kvd
