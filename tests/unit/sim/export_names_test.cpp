#include "export_names.h"

#include <gtest/gtest.h>

#include <string_view>

#include "bus/zvnt_api.h"

namespace zvntsim {
namespace {

TEST(ExportNames, AreExactlyTheNamesTheProgramBinds) {
  ASSERT_EQ(kExportNames.size(), quorvel::kZvntExportNames.size());
  for (size_t i = 0; i < kExportNames.size(); ++i) {
    EXPECT_EQ(kExportNames[i], std::string_view(quorvel::kZvntExportNames[i]));
  }
}

}  // namespace
}  // namespace zvntsim
