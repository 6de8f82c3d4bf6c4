// The updater's test build: the server and keys come from VELMORA_TEST_UPDATE_URL,
// VELMORA_TEST_PUBLIC_KEY and VELMORA_TEST_PUBLIC_KEY_NEXT, so that each test uses
// its own servers (on free ports) and its own keys; without them, from the
// launcher's trust block, which a test may have rewritten in a copy.
// VELMORA_TEST_RECEIVE_TIMEOUT_MS and VELMORA_TEST_SPEED_FLOOR_WINDOW_MS shorten the
// network's waits. Never shipped.
#include <cstdint>
#include <cstdlib>

#include "app/launcher_trust_block.h"
#include "app/program_settings.h"

namespace vup {

UpdateSettings program_settings() {
  UpdateSettings settings = launcher_settings();
  if (const char* url = std::getenv("VELMORA_TEST_UPDATE_URL")) settings.update_url = url;
  if (const char* key = std::getenv("VELMORA_TEST_PUBLIC_KEY")) settings.public_key = key;
  if (const char* next = std::getenv("VELMORA_TEST_PUBLIC_KEY_NEXT")) settings.next_public_key = next;
  // Shorter waits, so that a test of a stalled or trickling server takes seconds.
  if (const char* ms = std::getenv("VELMORA_TEST_RECEIVE_TIMEOUT_MS")) {
    settings.network.receive_timeout_ms = static_cast<std::uint32_t>(std::strtoul(ms, nullptr, 10));
  }
  if (const char* ms = std::getenv("VELMORA_TEST_SPEED_FLOOR_WINDOW_MS")) {
    settings.network.floor_window_ms = static_cast<std::uint32_t>(std::strtoul(ms, nullptr, 10));
  }
  return settings;
}

}  // namespace vup
