#pragma once
// The text a fuzzer hands a reader, and what a reader may throw: only its
// own error. Anything else escapes, and libFuzzer reports it as a crash.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ringjump::fuzz {

inline std::string Text(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace ringjump::fuzz
