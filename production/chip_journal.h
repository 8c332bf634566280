// The station's journal: a chip's end or a line event that its production log could not take
// when it happened (a server gone, a disk full), kept in the user's data folder, one file
// each, until the log is used again and takes it.
#pragma once
#include "production_log.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvd {

struct Kept_Chip {
    int64_t Chip_Id = 0; // the chip's row in the log
    std::optional<uint64_t> Serial;
    // The run that began the chip, as its row names it: another log at the same place
    // (the first moved away) has a chip of that number too.
    std::string Run;
    std::string Ended; // when the chip ended, UTC
    Chip_End End;
};

// The chip's name for the operator: its row and how it ended ("57", "passed, serial 100042").
std::string Chip_Id_Text(const Kept_Chip& chip);
std::string Chip_End_Text(const Kept_Chip& chip);

// Writes chip to the journal of the log at location, whole and on the disk before it
// returns: the file's path, or "" with why in error.
std::string Keep_Chip(const std::string& location, const Kept_Chip& chip, std::string& error);

// A file of the log's journal and the chip it keeps (none: the file cannot be read).
struct Journal_Entry {
    QString File;
    std::optional<Kept_Chip> Chip;
};
// The journal of the log at location, oldest chip first. The same log however its
// address is written: a file by its absolute path, a server without its settings.
std::vector<Journal_Entry> Journal_Of(const std::string& location);

// A line event as it happened, for a log that takes it later.
struct Kept_Event {
    std::string Time; // UTC, as the log stores it
    std::string Station, User;
    Line_Event Event;
};

// Writes event to the journal of the log at location, as Keep_Chip does.
std::string Keep_Event(const std::string& location, const Kept_Event& event, std::string& error);

struct Journal_Event {
    QString File;
    std::optional<Kept_Event> Event; // none: the file cannot be read
};
// The line events kept for the log at location, oldest first.
std::vector<Journal_Event> Events_Kept(const std::string& location);

} // namespace kvd
