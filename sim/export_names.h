// The library's export names as the simulator logs them and as fault rules name them.
#pragma once

#include <array>
#include <string_view>

namespace zvntsim {

inline constexpr std::string_view kReopenZvnt = "_reopen_zvnt@0";
inline constexpr std::string_view kInitZvntConfig = "_init_zvnt_config@24";
inline constexpr std::string_view kGetZvntState = "_get_zvnt_state@0";
inline constexpr std::string_view kGetAxes = "_get_axes@4";
inline constexpr std::string_view kCloseZvntBrk = "_close_zvnt_brk@0";
inline constexpr std::string_view kMemcmdForm1 = "_memcmd_form1@24";
inline constexpr std::string_view kMemcmdForm3 = "_memcmd_form3@24";
inline constexpr std::string_view kReadSvmem = "_read_svmem@12";
inline constexpr std::string_view kWriteSvmem = "_write_svmem@12";
inline constexpr std::string_view kLoadParam = "_load_param@4";
inline constexpr std::string_view kCmdUnform = "_cmd_unform@20";
inline constexpr std::string_view kExchg2Axes = "_exchg_2axes@8";

inline constexpr std::array kExportNames{
    kReopenZvnt,  kInitZvntConfig, kGetZvntState, kGetAxes,   kCloseZvntBrk, kMemcmdForm1,
    kMemcmdForm3, kReadSvmem,      kWriteSvmem,   kLoadParam, kCmdUnform,    kExchg2Axes};

// The exports whose first axis argument a per-axis fault rule can match.
inline constexpr std::array kExportsWithAxis{kMemcmdForm1, kMemcmdForm3, kReadSvmem, kWriteSvmem,
                                             kLoadParam,   kCmdUnform,   kExchg2Axes};

// The exports that write into the caller's variables.
inline constexpr std::array kExportsWithOutput{kGetAxes, kMemcmdForm1, kMemcmdForm3, kReadSvmem,
                                               kCmdUnform};

}  // namespace zvntsim
