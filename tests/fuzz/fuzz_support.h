// What the fuzz targets share: the raw input turned into the texts the program meets, and a
// check that stops the run on a broken rule so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#define QUORVEL_FUZZ_CHECK(condition)                                                   \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      std::fprintf(stderr, "%s:%d: rule broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                     \
    }                                                                                   \
  } while (false)

namespace quorvel::fuzz {

// Pairs of bytes as UTF-16 code units, little-endian: what a Windows control hands the program,
// lone surrogates, control characters and all. An odd last byte is dropped.
inline std::wstring Utf16Units(const uint8_t* data, size_t size) {
  std::wstring text;
  text.reserve(size / 2);
  for (size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}

// The text before the first `separator` and the text after it (empty when there is none).
inline std::pair<std::wstring_view, std::wstring_view> SplitOnce(std::wstring_view text,
                                                                 wchar_t separator) {
  const size_t at = text.find(separator);
  if (at == std::wstring_view::npos) {
    return {text, {}};
  }
  return {text.substr(0, at), text.substr(at + 1)};
}

}  // namespace quorvel::fuzz
