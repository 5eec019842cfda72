// Every text of the string table, as the tool must show it, by the slot it fills.
#pragma once

#include <array>

#include "startup/ui_text.h"

namespace quorvel::test {

struct ExpectedText {
  int slot;
  const wchar_t* english;
  const wchar_t* japanese;
  const wchar_t* chinese;
};

inline constexpr std::array<ExpectedText, 20> kExpectedUiTexts = {{
    {ui_slot::kBaudRate, L"Baud Rate", L"ボーレイト", L"比特数"},
    {ui_slot::kResponseDelayTime, L"Response Delay Time", L"返信遅延時間", L"回信延迟时间"},
    {ui_slot::kExit, L"Exit", L"終了", L"退出"},
    {ui_slot::kAbnormalComm, L"Abnormal comm.", L"通信異常", L"通信异常"},
    {ui_slot::kFailedInCommunication, L"Failed in communication on current setting.",
     L"旧設定での通信に失敗しました", L"旧设定通信失败"},
    {ui_slot::kSetUpCommunication, L"Set up Communication", L"通信設定", L"通信设定"},
    {ui_slot::kBaudRateLower, L"Baud rate", L"通信速度", L"通信速度"},
    {ui_slot::kPort, L"Port", L"シリアルポートの選択", L"选择串行接口"},
    {ui_slot::kExitUnused, L"Exit", L"終了", L"退出"},
    {ui_slot::kSet, L"Set", L"設定", L"设定"},
    {ui_slot::kStop, L"Stop", L"中断", L"中断"},
    {ui_slot::kWaitForAWhile, L"Wait for a while.", L"しばらくお待ちください。", L"请等待。"},
    {ui_slot::kSearchingForAxisNumber, L"Searching for Axis number.", L"接続軸を捜しています。",
     L"正在寻找接续轴。"},
    {ui_slot::kSelectThePort, L"Select the Port number that connect with the Zarvi-NET.",
     L"Zarvi-NETに接続している シリアルポートナンバーを マウスでクリックして選択してください。",
     L"请点击与Zarvi-NET接续的串行接口编号。"},
    {ui_slot::kAxisNumberCannotBeAssigned,
     L"Axis Number of this motor system can't be assigned by this command. Refer to the User's "
     L"Manul of this motor system on how to assign Axis Number. ",
     L"軸変更の指令を拒否されました。  通信による軸変更のできる機種かどうか確認してください。",
     L"轴变更指令被拒绝。请确认可通过通信进行变更的机种。"},
    {ui_slot::kCurrentAxisNumber, L"Current Axis number", L"現在の軸番号", L"当前轴番号"},
    {ui_slot::kSearch, L"Search", L"検索", L"检索"},
    {ui_slot::kAssignAxisNumber, L"Assign Axis number", L"軸番号の書換え", L"重新编辑轴番号"},
    {ui_slot::kChange, L"Change", L"書換え", L"重新编辑"},
    {ui_slot::kOnlyOneAxis, L"Make sure that connected amplifier and/or motor is only one.",
     L"接続軸は必ず単軸としてください。", L"接续轴必须为单轴"},
}};

// What a screen reader says for a control whose caption alone does not say what it is.
struct ExpectedSpokenName {
  ExtraText text;
  const wchar_t* english;
  const wchar_t* japanese;
  const wchar_t* chinese;
};

inline constexpr std::array<ExpectedSpokenName, 4> kExpectedSpokenNames = {{
    {ExtraText::ChangeAxisNumberName, L"Change axis number", L"軸番号を書換え", L"重新编辑轴番号"},
    {ExtraText::ChangeBaudRateName, L"Change baud rate", L"ボーレイトを書換え", L"重新编辑比特数"},
    {ExtraText::ChangeResponseDelayName, L"Change response delay time", L"返信遅延時間を書換え",
     L"重新编辑回信延迟时间"},
    {ExtraText::ResponseDelayBoxName, L"Response Delay Time (milliseconds)",
     L"返信遅延時間（ミリ秒）", L"回信延迟时间（毫秒）"},
}};

}  // namespace quorvel::test
