// A run and its job file: the image a job pins and the steps held to the pin, the
// counter its numbers come from, and the run written down as a job file.
#pragma once
#include "job.h"
#include "production_log.h"

#include <optional>
#include <string>
#include <vector>

namespace kvd {

// The run's first write of a file that is there before the run: its image.
const Job_Step* Image_Step(const Job& job);
// The writes and verifies of files that are there before the run: what a job running its
// own operations holds to its pin (a file read in the run comes from the chip).
std::vector<const Job_Step*> Loading_Steps(const Job& job);
// The step's file's CRC-32 over part's whole range, as a pin is taken; nothing and why
// not in error.
std::optional<uint32_t> File_Crc(const Job_Step& step, const Device_Record& part, std::string& error);

// Whether a production run's image still has the CRC-32 it is held to: "" when it has (or
// the run has no image held to one), else why not: the file has changed or cannot be read.
// Before a chip begins, so that a changed image begins no chip.
std::string Image_Change(const Job& job);

// The counter the run's serial numbers come from: the part and field place's, or the one
// the run names.
Counter_Key Run_Counter(const Job& job);

// The name a station's chips, line events and acts carry in the log: given (--station, a
// job's station=) when it is not empty, else the station= of the suite's configuration
// file (kvd738.conf in its configuration folder), else the machine's host name. Two gangs
// on one computer are two stations when each is given its own.
std::string Station_Name(const std::string& given);

// A job file's production settings (serial rule, counter, log, a line's rules) as a run of
// the job file at path takes them.
void Take_Job_Settings(Production_Settings& settings, const Production_Job& file, const std::string& path);

// The job in the job file at path as it runs on its own (its part, ports, operations,
// log, serial rule and a line's rules), checked as kvd738 checks a run of it: true, or
// false and why not, the job then filled as far as it could be read. An image that no
// longer has the CRC-32 the job pins is one such reason.
bool Read_Job_File(const std::string& path, Job& job, std::string& error);

// Before any port opens: every field of the run inside the part, on cells image leaves
// blank unless the run says --serial-over, none over another, a date's code fitting its
// bytes. "" or the refusal.
std::string Check_Fields(const Job& job, const Code_Buffer& image);

// The job file at path as a line takes it, before anything else is read of it: under
// trust (its folder of trusted keys is there) a job not signed, signed by a key not
// trusted, or changed in its text or image since it was signed is refused; without trust
// a signature is checked against the key it names, and one that fails is refused all the
// same. "" and the signer (none for a job not signed), or why not.
std::string Check_Signed_Job(const std::string& path, const Line_Trust& trust, std::optional<Job_Signer>& signer);
// A signed job (its settings name the signer) loads its image alone: its writes and
// verifies name no other file, since its signature covers the image's bytes only. "" or why not.
std::string Signed_Loads_Refusal(const Job& job);

// What the trail records of a job file opened for a run (with its signer, or not signed,
// and its image replaced on purpose), and of its closing, with the run's counts and why it
// was stopped ("" when it was not).
std::vector<Trail_Act> Job_Opened_Acts(const Job& job, const std::string& person, const std::string& supervisor = "");
Trail_Act Job_Closed_Act(const Job& job, const std::string& person, int passed, int failed, const std::string& stopped);

// Writes the run as a job to path, the image's CRC-32 pinned; a serial start only while
// the log has no counter for it yet, else note says it was left out. "" or why not.
// key_file: the engineer's secret key to sign it with, "" for none.
std::string Save_Job(const Job& job, const std::string& path, std::string& note, const std::string& key_file = {});

} // namespace kvd
