// Which Windows reparse points are links. Files that Windows compresses itself
// (compact /EXE) and cloud files (OneDrive) are reparse points too, yet they are
// plain files and folders to every program that reads them; only name
// surrogates (symbolic links, junctions, mount points) lead somewhere else. The
// rule is portable, so it is tested on every build with the tags as inputs.
#pragma once

#include <cstdint>

namespace vup {

inline constexpr std::uint32_t win_attribute_directory = 0x10;
inline constexpr std::uint32_t win_attribute_reparse_point = 0x400;

enum class EntryNature { file, folder, link };

// True for a name-surrogate tag (bit 29, as IsReparseTagNameSurrogate tests).
[[nodiscard]] constexpr bool is_link_reparse_tag(std::uint32_t tag) { return (tag & 0x20000000u) != 0; }

// What an entry with these attributes is; `tag` is read only for a reparse point.
[[nodiscard]] constexpr EntryNature entry_nature(std::uint32_t attributes, std::uint32_t tag) {
  if ((attributes & win_attribute_reparse_point) != 0 && is_link_reparse_tag(tag)) return EntryNature::link;
  return (attributes & win_attribute_directory) != 0 ? EntryNature::folder : EntryNature::file;
}

}  // namespace vup
