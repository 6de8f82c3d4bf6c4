// ASCII letter case, without the locale: A-Z and a-z only, every other byte (UTF-8
// included) compared as it is. Names in game folders, INI keys and host names use it.
#pragma once

#include <string_view>

namespace vup {

// `c` with A-Z turned into a-z; for any character type, so paths of either width fold alike.
template <class Char>
[[nodiscard]] constexpr Char ascii_lower(Char c) {
  return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

// Whether `a` and `b` are the same after turning A-Z into a-z; for text of either width.
template <class Char>
[[nodiscard]] constexpr bool equals_ignoring_ascii_case(std::basic_string_view<Char> a,
                                                        std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

[[nodiscard]] constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return equals_ignoring_ascii_case<char>(a, b);
}

// Whether `text` ends with `end`, letter case aside.
[[nodiscard]] constexpr bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && equals_ignoring_ascii_case(text.substr(text.size() - end.size()), end);
}

}  // namespace vup
