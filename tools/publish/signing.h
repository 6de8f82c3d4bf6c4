// The keys a release is signed with, one or several: the first writes "sig", which
// every launcher reads; each further one adds an entry to "sigs", which launchers
// that know that key read, so that players can be moved to a new key by a release.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fs/platform_path.h"
#include "tools/publish/secret_key.h"

namespace vup::publish {

// Reads every secret key file, in order. False with a sentence in `error` when one
// cannot be read or two hold the same key.
[[nodiscard]] bool read_signing_keys(const std::vector<PathString>& files, std::vector<KeyPair>& keys,
                                     std::string& error);

// "" when a launcher that knows any single one of `keys` accepts `envelope`, else
// the sentence that says which key it fails with and why.
[[nodiscard]] std::string refusal_by_any_key(std::string_view envelope, const std::vector<KeyPair>& keys);

// The 44 characters of Base64 by which the README and the tools name a public key.
[[nodiscard]] std::string public_key_text(const KeyPair& keys);

}  // namespace vup::publish
