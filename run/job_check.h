// The check of a whole job before any port is opened: every operation offered for the
// part, every file there and right for it, every folder a read writes to writable, and
// no read over another board's file or the run's own.
#pragma once
#include "job.h"

#include <string>

namespace kvd {

// "" when every step can run on the part, else why the first that cannot, one line.
std::string Check_Job(const Job& job);
// Once the production settings are read: "" when no read writes over the run's own
// image, job file or log, else why not.
std::string Check_Own_Files(const Job& job);

} // namespace kvd
