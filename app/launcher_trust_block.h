// The block that says, in this launcher's own file, what it trusts: the update
// address, the public keys and the version it was built with. The publisher reads
// it before it ships a launcher, and a running launcher reads its successor's
// before it hands over. The launcher takes its own settings from it too, so the
// block always says what the program does.
#pragma once

#include "manifest/launcher_trust.h"
#include "update/update_settings.h"

namespace vup {

extern const TrustBlockBytes launcher_trust_block;

// The built-in settings (builtin_update_settings) with the address and the keys
// read back from launcher_trust_block.
[[nodiscard]] UpdateSettings launcher_settings();

}  // namespace vup
