// Parameterised cases are named and listed after their row's `name`, not as a byte dump.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>

namespace quorvel::test {

template <typename Row>
concept NamedRow = requires(const Row& row) {
  { row.name } -> std::convertible_to<const char*>;
};

struct CaseName {
  template <NamedRow Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& testInfo) const {
    return testInfo.param.name;
  }
};

// Brought into a test's namespace with `using test::PrintTo;` for its rows.
template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

}  // namespace quorvel::test
