// The library's export names as the simulator logs them and as fault rules name them: the names
// the program binds, taken from its own list of the exports.
#pragma once

#include <array>
#include <string_view>

#include "bus/zvnt_api.h"

namespace zvntsim {

// Each export's name by the program's name for its entry, from the program's own list.
struct ExportName {
#define ZVNTSIM_EXPORT_NAME(field, exportName, type) \
  static constexpr std::string_view field = exportName;
  QUORVEL_ZVNT_EXPORTS(ZVNTSIM_EXPORT_NAME)
#undef ZVNTSIM_EXPORT_NAME
};

// The simulator's own short names for them, by which its code and its fault rules refer to them.
inline constexpr std::string_view kReopenZvnt = ExportName::reopen_zvnt;
inline constexpr std::string_view kInitZvntConfig = ExportName::init_zvnt_config;
inline constexpr std::string_view kGetZvntState = ExportName::get_zvnt_state;
inline constexpr std::string_view kGetAxes = ExportName::get_axes;
inline constexpr std::string_view kCloseZvntBrk = ExportName::close_zvnt_brk;
inline constexpr std::string_view kMemcmdForm1 = ExportName::memcmd_form1;
inline constexpr std::string_view kMemcmdForm3 = ExportName::memcmd_form3;
inline constexpr std::string_view kReadSvmem = ExportName::read_svmem;
inline constexpr std::string_view kWriteSvmem = ExportName::write_svmem;
inline constexpr std::string_view kLoadParam = ExportName::load_param;
inline constexpr std::string_view kCmdUnform = ExportName::cmd_unform;
inline constexpr std::string_view kExchg2Axes = ExportName::exchg_2axes;

inline constexpr std::array kExportNames{
#define ZVNTSIM_EXPORT_NAME(field, exportName, type) std::string_view(exportName),
    QUORVEL_ZVNT_EXPORTS(ZVNTSIM_EXPORT_NAME)
#undef ZVNTSIM_EXPORT_NAME
};

// The exports whose first axis argument a per-axis fault rule can match.
inline constexpr std::array kExportsWithAxis{kMemcmdForm1, kMemcmdForm3, kReadSvmem, kWriteSvmem,
                                             kLoadParam,   kCmdUnform,   kExchg2Axes};

// The exports that write into the caller's variables.
inline constexpr std::array kExportsWithOutput{kGetAxes, kMemcmdForm1, kMemcmdForm3, kReadSvmem,
                                               kCmdUnform};

}  // namespace zvntsim
