/*
 * Sets the thread's execution state to hold off idle sleep, and clears it again on destruction.
 */
#include <windows.h>

#include "update/keep_awake.h"

namespace vup {

KeepAwake::KeepAwake() { (void)SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }

KeepAwake::~KeepAwake() { (void)SetThreadExecutionState(ES_CONTINUOUS); }

}  // namespace vup
