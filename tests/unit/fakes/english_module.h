// The shared state as start-up leaves it for an English run.
#pragma once

#include "startup/main_module.h"

namespace quorvel::test {

MainModule EnglishModule();

}  // namespace quorvel::test
