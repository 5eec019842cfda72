// What a process holds of the system's resources, as the soak benchmark follows it: GDI and
// USER objects, kernel handles, private bytes and working set. Where the system's own counter
// is missing (Wine answers 0 for some), the figure is counted another way, and Sources() says
// which.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

namespace quorvel::bench {

struct ProcessResources {
  uint64_t gdiObjects = 0;
  // By kind, where they were counted in the GDI handle table (Wine): there the system's cache
  // of window DCs, with their bitmaps and regions, is counted too, and grows now and then.
  std::map<std::string, uint64_t> gdiKinds;
  uint64_t userObjects = 0;
  uint64_t handles = 0;
  uint64_t privateBytes = 0;
  uint64_t workingSet = 0;
};

// `process` needs PROCESS_QUERY_INFORMATION and PROCESS_VM_READ.
ProcessResources MeasureProcess(HANDLE process);
std::string Sources();

}  // namespace quorvel::bench
