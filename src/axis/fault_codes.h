// The fault codes that the window's boxes and quorvelc's output name, each for one step that the
// library refused.
#pragma once

#include <string_view>

namespace quorvel {

inline constexpr std::wstring_view kFaultQuery = L"#0301";           // "Q1"
inline constexpr std::wstring_view kFaultRenumberStore = L"#0201";   // "V5" after a renumbering
inline constexpr std::wstring_view kFaultBaudWrite = L"#0213";
inline constexpr std::wstring_view kFaultBaudStore = L"#0211";
inline constexpr std::wstring_view kFaultDelayWrite = L"#0222";
inline constexpr std::wstring_view kFaultDelayStore = L"#0221";

}  // namespace quorvel
