/*
 * Only a guard made while the state was idle sets Busy and tells the status, and only that guard
 * undoes both when it is destroyed.
 */
#include "program_state.h"

#include "operation_status.h"

namespace kvd {

Operation_Guard::Operation_Guard(Program_State& state, Operation_Status& status)
    : State(state), Status(status), Owner(!state.Busy)
{
    if (!Owner)
        return;
    State.Busy = true;
    Status.Operation_Running(true);
}

Operation_Guard::~Operation_Guard()
{
    if (!Owner)
        return;
    State.Busy = false;
    Status.Operation_Running(false);
}

} // namespace kvd
