#include "app/launcher_trust_block.h"

#include "build_config.h"

namespace vup {
namespace {

constexpr TrustBlockBytes built_block =
    make_trust_block(build_config::update_url, build_config::public_key, build_config::next_public_key,
                     build_config::version);
static_assert(built_block.fits, "the update address is too long for the launcher's trust block");

}  // namespace

// Defined from the constant above so that it is constant data, laid out whole in
// the file; referenced by launcher_settings, so the linker keeps it.
extern const TrustBlockBytes launcher_trust_block = built_block;

UpdateSettings launcher_settings() {
  UpdateSettings settings = builtin_update_settings();
  const std::string_view bytes(reinterpret_cast<const char*>(launcher_trust_block.bytes), trust_block_size);
  if (const std::optional<LauncherTrust> trust = parse_trust_block(bytes)) {
    settings.update_url = trust->update_url;
    settings.public_key = trust->public_keys.empty() ? std::string() : trust->public_keys[0];
    settings.next_public_key = trust->public_keys.size() < 2 ? std::string() : trust->public_keys[1];
  } else {
    // Cannot happen with a block made above; an empty key then ends every run
    // with the built-in key's own message instead of trusting anything.
    settings.public_key.clear();
  }
  return settings;
}

}  // namespace vup
