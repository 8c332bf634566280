// One board's part of a run: open its port, make sure a KVD-738 answers, then run the
// job's operations on its chip through the dispatcher, exactly as the window's buttons do.
#pragma once
#include "job.h"
#include "port_names.h"
#include "production_log.h"
#include "run_event.h"
#include "watched_link.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace kvd {

// Where a board's run tells what happens, from the board's own thread.
class Board_Events {
public:
    virtual ~Board_Events() = default;
    virtual void Tell(Run_Event event) = 0;
    // How far the operation under way has got, in bytes: told at every block, so the
    // receiver may let most of it go.
    virtual void Progress(Job_Operation operation, int32_t done, int32_t total) = 0;
};

// What a chip of a production run is programmed from: the run's image, checked against
// its CRC-32 each time it is loaded, with the chip's own fields in: its serial number, its
// list's records, its date.
struct Chip_Image {
    std::string File;
    uint32_t Crc = 0;
    std::vector<Field_Stamp> Stamps;
    std::optional<uint64_t> Serial;  // the number among them
    std::vector<Field_Value> Fields; // what each field took, as the operator may read it
};

// What goes on around each chip once its board answers: its number and its row in the
// production log.
class Chip_Record {
public:
    virtual ~Chip_Record() = default;
    // Before the chip's first operation: what it is programmed from (none: the files as
    // they are), and what the operator should hear of its number ("" for nothing). False
    // and why when the chip cannot be recorded; nothing is sent to it.
    virtual bool Begin(std::optional<Chip_Image>& image, std::string& why, std::string& note) = 0;
    // How the chip ended; each of result's fields whose record went back to its list is
    // marked so. False and why when the log could not take it; kept then says what the
    // station kept in its place for the operator ("" for nothing).
    virtual bool End(Board_Result& result, std::string& why, std::string& kept) = 0;
};

// Where the port leads now: a COM name's route among the machine's (Board_Route of
// Com_Port_Routes(), a look that costs tens of milliseconds: one for every board of a
// round), else the device path as given.
Com_Route Board_Route(const Port_Choice& port, const Com_Routes& routes);

// The board named once, with the device behind a COM name: "COM1 (/dev/ttyUSB0)".
std::string Board_Device(const Port_Choice& port, const Com_Route& route);

// Whether a KVD-738 answers on the board's port, asked as a chip's start asks it, the port
// closed again: "" when it does, else why not, with its code and the port named with its
// device. Nothing goes into program mode.
std::string Board_Answers(const Port_Choice& port, const Com_Route& route, const std::atomic<bool>& stop,
                          Result_Code& code, std::string& device);

// One chip on the board at port, once: the port opened (where route leads) and closed
// again, every begun chip recorded. stop ends it after the exchange under way; start is
// the run's, for the exchanges' times.
Board_Result Run_Board(const Job& job, const Port_Choice& port, const Com_Route& route, const std::atomic<bool>& stop,
                       Watched_Link::Clock::time_point start, Board_Events& out, Chip_Record* record = nullptr);

} // namespace kvd
