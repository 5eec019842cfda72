#include "file_ops.h"

namespace zvntsim {

bool replaceFileAtomically(FileOps& files, const std::filesystem::path& target,
                           std::string_view bytes) {
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  if (files.writeDurably(temporary, bytes) && files.replace(temporary, target)) return true;
  files.remove(temporary);
  return false;
}

}  // namespace zvntsim
