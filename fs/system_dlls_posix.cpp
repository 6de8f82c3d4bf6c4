#include "fs/system_dlls.h"

namespace vup {

void load_system_dlls() {}

}  // namespace vup
