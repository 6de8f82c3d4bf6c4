// Why an update address or a public key would not work in the programs built with
// it. The verdicts are the programs' own (parse_base_address, decode_builtin_key);
// the configure step asks them through velmora-check-config, built for the host.
#pragma once

#include <string>
#include <string_view>

namespace vup::tools {

enum class KeyVerdict { accepted, missing, secret, malformed };

// "" when the updater accepts `url` as its base address, else the sentence why not.
[[nodiscard]] std::string update_url_problem(std::string_view url);

// Whether `key` works as a built-in public key; an empty key and a secret key file's
// text have verdicts of their own, as the build treats them apart.
[[nodiscard]] KeyVerdict check_public_key(std::string_view key);
// The verdict as a word ("accepted", "missing", "secret", "malformed"), for the build to read.
[[nodiscard]] const char* verdict_word(KeyVerdict verdict);
// "" for an accepted key, else the sentence that says why it is refused.
[[nodiscard]] std::string key_problem(KeyVerdict verdict);
[[nodiscard]] inline std::string public_key_problem(std::string_view key) { return key_problem(check_public_key(key)); }

// "" when `next_key`, the optional second key accepted for a change of keys, is
// empty or works beside `key`, else the sentence why not.
[[nodiscard]] std::string next_public_key_problem(std::string_view next_key, std::string_view key);

}  // namespace vup::tools
