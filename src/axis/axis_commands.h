// What the library is asked to send to an axis: the addresses of its settings in device memory,
// and its commands.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

inline constexpr int32_t kAddressBaudCode = 9;
inline constexpr int32_t kAddressResponseDelay = 12;

// Asks the axis to answer.
inline constexpr const char* kQueryCommand = "Q1";
// Stores the working settings, the axis number among them, so that the axis keeps them.
inline constexpr const char* kStoreCommand = "V5";

// Gives the axis a new number: the digit is sent as it was typed, in its case.
inline std::string RenumberCommand(char newDigit) {
  std::string command = "xs";
  command += newDigit;
  command += "00000000";
  return command;
}

}  // namespace quorvel
