// Control ids of both windows; the end-to-end tests find the controls by them.
#pragma once

namespace quorvel::control_id {

// The set-up window's buttons carry the dialog ids, so that Enter and Esc reach them.
inline constexpr int kCmdOK = 1;
inline constexpr int kCmdCAN = 2;
inline constexpr int kFraSelect = 100;
inline constexpr int kLabel3 = 101;
inline constexpr int kCmbPort = 102;
inline constexpr int kFrame1 = 103;
inline constexpr int kLblMsg0 = 104;
inline constexpr int kLblMsg1 = 105;
inline constexpr int kProgressBar1 = 106;
// Why the last search failed, under the buttons.
inline constexpr int kLblReason = 107;

inline constexpr int kLblMsg = 200;
inline constexpr int kFrmAxis1 = 201;
inline constexpr int kComboCAxis = 202;
inline constexpr int kFrmAxis2 = 203;
inline constexpr int kComboNAxis = 204;
inline constexpr int kSetAxis = 205;
inline constexpr int kFrmBaud = 206;
inline constexpr int kComboBaud = 207;
inline constexpr int kSetBaud = 208;
inline constexpr int kFrmRtim = 209;
inline constexpr int kTextRtim = 210;
inline constexpr int kLabel1 = 211;
inline constexpr int kSetRtim = 212;
inline constexpr int kCmdExit = 2;  // Esc is Exit

inline constexpr const wchar_t* kComSetClass = L"QuorvelComSet";
inline constexpr const wchar_t* kQuorvel1Class = L"QuorvelAxis";

}  // namespace quorvel::control_id
