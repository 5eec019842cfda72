#pragma once

#include <string>

namespace quorvel::test {

// A file of the source tree that built the tests (the README, the schemas), by its path inside
// the tree. The tree's place is compiled into one generated file only, so that the other files
// compile alike in any checkout and the compiler cache serves them from one to the next.
std::string SourcePath(const std::string& inTree);

}  // namespace quorvel::test
