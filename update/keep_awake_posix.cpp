// A server's disk and network do not sleep under the headless tool.
#include "update/keep_awake.h"

namespace vup {

KeepAwake::KeepAwake() = default;
KeepAwake::~KeepAwake() = default;

}  // namespace vup
