#pragma once

#include "common/case_name.h"

namespace zvntsim::testing {
using quorvel::test::CaseName;
}  // namespace zvntsim::testing
