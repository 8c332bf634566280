// How a run words what a board did: the tails of its result lines, in kvd738's plain words.
#pragma once
#include "device_record.h"
#include "job.h"
#include "program_inputs.h"
#include "program_state.h"
#include "run_event.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kvd {

// Why an operation failed on the chip, in kvd738's words, from what the chip routines
// learned: the block refused and the board's reply, the signature read against the one
// expected, the lock bits' reply. Text "" (and Code Failed) when they learned nothing.
struct Failure {
    Result_Code Code = Result_Code::Failed;
    std::string Text;
};
Failure Failure_Reason(Job_Operation operation, const Program_State& state);
// "2048 bytes"
std::string Bytes(int32_t count);
// "1.5 s"
std::string Seconds(double s);
// The fuse bytes on the result line's tail; each byte's named bits go into more.
std::string Fuse_Lines(const Program_State& state, const Device_Record& part, std::vector<std::string>& more);
// ", bit 1 set, bit 2 clear, bit 3 clear": the boxes after READ LOCK.
std::string Lock_Bits_Text(const Program_Inputs& inputs);

} // namespace kvd
