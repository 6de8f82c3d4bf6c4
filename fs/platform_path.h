// The platform's own path text: UTF-16 on Windows, UTF-8 bytes on POSIX.
#pragma once

#include <string>
#include <string_view>

namespace vup {

#ifdef _WIN32
using PathChar = wchar_t;
inline constexpr PathChar path_separator = L'\\';
// Whether two names that differ only in letter case name two files.
inline constexpr bool case_sensitive_names = false;
#define VUP_PATH(text) L##text
#else
using PathChar = char;
inline constexpr PathChar path_separator = '/';
inline constexpr bool case_sensitive_names = true;
#define VUP_PATH(text) text
#endif

using PathString = std::basic_string<PathChar>;
using PathView = std::basic_string_view<PathChar>;

}  // namespace vup
