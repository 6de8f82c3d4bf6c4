/*
 * Gives the program its update settings, read from the launcher's trust block.
 */
#include "app/program_settings.h"

#include "app/launcher_trust_block.h"

namespace vup {

UpdateSettings program_settings() { return launcher_settings(); }

}  // namespace vup
