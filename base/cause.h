// Why something failed, as a value beside its code and sentence. The network
// client, the engine's outcomes, the window and the headless tool's advice share
// it, so that nothing reads a sentence to decide what to do.
// Header only; it includes nothing of the program.
#pragma once

#include <cstdint>

namespace vup {

// `none` is a success, or a failure with nothing to say beyond its code.
enum class Cause : std::uint8_t {
  none,
  // The network.
  connection_refused,  // the host answered, but nothing listens on its port
  cannot_connect,      // no connection could be made (WinHTTP does not tell refused from unreachable)
  host_not_found,      // the host's name is not known
  timed_out,           // the server stopped answering, or sent too slowly
  untrusted_authority, // the certificate comes from an authority this system does not trust
  certificate,         // any other fault of the certificate or of the secure channel
  missing_on_server,   // the server answered 404 for a file of the release
  // The release.
  damaged_file,        // a file arrived with another size or content than the manifest gives
  key_mismatch,        // the manifest's signature does not verify with the built-in key
  // The disk.
  read_only,           // a file has the read-only attribute
  no_rights,           // the folder cannot be written with the player's rights
  security_software,   // security software removed or blocked a file
};

}  // namespace vup
