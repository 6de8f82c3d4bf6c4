// The updater's test build: the server and keys come from VELMORA_TEST_UPDATE_URL,
// VELMORA_TEST_PUBLIC_KEY and VELMORA_TEST_PUBLIC_KEY_NEXT, so that each test uses
// its own servers (on free ports) and its own keys; without them, from the
// launcher's trust block, which a test may have rewritten in a copy. Never shipped.
#include <cstdlib>

#include "app/launcher_trust_block.h"
#include "app/program_settings.h"

namespace vup {

UpdateSettings program_settings() {
  UpdateSettings settings = launcher_settings();
  if (const char* url = std::getenv("VELMORA_TEST_UPDATE_URL")) settings.update_url = url;
  if (const char* key = std::getenv("VELMORA_TEST_PUBLIC_KEY")) settings.public_key = key;
  if (const char* next = std::getenv("VELMORA_TEST_PUBLIC_KEY_NEXT")) settings.next_public_key = next;
  return settings;
}

}  // namespace vup
