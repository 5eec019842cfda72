// The bus library's exports as the program calls them: one table of function pointers,
// filled by export name at start. Every argument and result is 32 bits wide.
#pragma once

#include <array>
#include <cstdint>

#if defined(_WIN32)
#define ZVNT_CALL __stdcall
#else
#define ZVNT_CALL
#endif

namespace quorvel {

using ReopenZvntFn = int32_t(ZVNT_CALL*)();
using InitZvntConfigFn = int32_t(ZVNT_CALL*)(const char* port, int32_t, int32_t, int32_t, int32_t,
                                             int32_t* searchTable);
using GetZvntStateFn = int32_t(ZVNT_CALL*)();
using GetAxesFn = int32_t(ZVNT_CALL*)(int16_t* axesTable);
using CloseZvntBrkFn = int32_t(ZVNT_CALL*)();
using MemcmdForm1Fn = int32_t(ZVNT_CALL*)(const char* command, int32_t axis, int32_t, int32_t,
                                          uint8_t* buffer5, int32_t* status);
using MemcmdForm3Fn = int32_t(ZVNT_CALL*)(const char* command, int32_t axis, int32_t, int32_t,
                                          int32_t* value, int32_t* status);
using ReadSvmemFn = int32_t(ZVNT_CALL*)(int32_t axis, int32_t address, int32_t* value);
using WriteSvmemFn = int32_t(ZVNT_CALL*)(int32_t axis, int32_t address, int32_t* value);
using LoadParamFn = int32_t(ZVNT_CALL*)(int32_t axis);
using CmdUnformFn = int32_t(ZVNT_CALL*)(int32_t axis, int32_t, const char* command, int32_t*,
                                        int32_t*);
using Exchg2AxesFn = int32_t(ZVNT_CALL*)(int32_t oldAxis, int32_t newAxis);

// field, export name, pointer type: the one list the binding and its checks are built from.
#define QUORVEL_ZVNT_EXPORTS(X)                                 \
  X(reopen_zvnt, "_reopen_zvnt@0", ReopenZvntFn)                \
  X(init_zvnt_config, "_init_zvnt_config@24", InitZvntConfigFn) \
  X(get_zvnt_state, "_get_zvnt_state@0", GetZvntStateFn)        \
  X(get_axes, "_get_axes@4", GetAxesFn)                         \
  X(close_zvnt_brk, "_close_zvnt_brk@0", CloseZvntBrkFn)        \
  X(memcmd_form1, "_memcmd_form1@24", MemcmdForm1Fn)            \
  X(memcmd_form3, "_memcmd_form3@24", MemcmdForm3Fn)            \
  X(read_svmem, "_read_svmem@12", ReadSvmemFn)                  \
  X(write_svmem, "_write_svmem@12", WriteSvmemFn)               \
  X(load_param, "_load_param@4", LoadParamFn)                   \
  X(cmd_unform, "_cmd_unform@20", CmdUnformFn)                  \
  X(exchg_2axes, "_exchg_2axes@8", Exchg2AxesFn)

struct ZvntApi {
#define QUORVEL_ZVNT_FIELD(field, exportName, type) type field = nullptr;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_ZVNT_FIELD)
#undef QUORVEL_ZVNT_FIELD
};

inline constexpr std::array kZvntExportNames = {
#define QUORVEL_ZVNT_NAME(field, exportName, type) exportName,
    QUORVEL_ZVNT_EXPORTS(QUORVEL_ZVNT_NAME)
#undef QUORVEL_ZVNT_NAME
};

// Results and states the program tests.
inline constexpr int32_t kZvntOk = 1;
inline constexpr int32_t kZvntStateNoConnection = 2;
inline constexpr int32_t kZvntStateConnected = 4;
// An entry of the axes table: the axis is absent.
inline constexpr int16_t kNoAxis = -1;

}  // namespace quorvel
