#include "exit_codes.h"

namespace kvd {

Exit_Code Exit_Code_Of(Run_Outcome outcome)
{
    switch (outcome) {
    case Run_Outcome::Done: return Exit_Done;
    case Run_Outcome::Chip_Failed: return Exit_Chip_Failed;
    case Run_Outcome::Refused: return Exit_Usage;
    case Run_Outcome::Unreachable: return Exit_Unreachable;
    case Run_Outcome::Interrupted: return Exit_Interrupted;
    }
    return Exit_Unreachable;
}

} // namespace kvd
