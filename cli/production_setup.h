// A production run before any port opens: the production options laid over the job
// file's, the serial field and the image's CRC-32 checked.
#pragma once
#include "cli_options.h"
#include "job.h"
#include "job_file.h"

#include <string>

namespace kvd {

// A whole number from lowest, as --serial-start, --serial-step and report --serial take it
// (option without its dashes); nothing and the usage error when it is not one.
std::optional<uint64_t> Whole_Number(const QString& option, const QString& text, uint64_t lowest, std::string& error);

// The job file a run was given: what it holds, whether the run's operations are its own
// (none typed on the command line), and the part it names (nothing when none or unknown).
struct Job_File_Given {
    const Production_Job* File = nullptr;
    bool Operations = false;
    const Device_Record* Part = nullptr;
};

// Fills job.Production from the options given, over the job file's, and checks it with the
// image: the serial field inside the part and on blank cells, a pinned CRC-32 still that of
// every file the job's own operations write or verify. "" or the refusal, a usage error.
std::string Read_Production(const QCommandLineParser& parser, const Cli_Options& o, const Job_File_Given& given, Job& job);

} // namespace kvd
