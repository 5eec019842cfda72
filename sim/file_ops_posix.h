#pragma once

#include <memory>

#include "file_ops.h"

namespace zvntsim {

std::unique_ptr<FileOps> makePosixFileOps();

}  // namespace zvntsim
