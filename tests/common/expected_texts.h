// Every text of the string table, as the tool must show it.
#pragma once

#include <array>

namespace quorvel::test {

struct ExpectedText {
  int slot;
  const wchar_t* english;
  const wchar_t* japanese;
  const wchar_t* chinese;
};

inline constexpr std::array<ExpectedText, 20> kExpectedUiTexts = {{
    {1, L"Baud Rate", L"ボーレイト", L"比特数"},
    {2, L"Response Delay Time", L"返信遅延時間", L"回信延迟时间"},
    {98, L"Exit", L"終了", L"退出"},
    {108, L"Abnormal comm.", L"通信異常", L"通信异常"},
    {165, L"Failed in communication on current setting.", L"旧設定での通信に失敗しました",
     L"旧设定通信失败"},
    {200, L"Set up Communication", L"通信設定", L"通信设定"},
    {201, L"Baud rate", L"通信速度", L"通信速度"},
    {202, L"Port", L"シリアルポートの選択", L"选择串行接口"},
    {205, L"Exit", L"終了", L"退出"},
    {206, L"Set", L"設定", L"设定"},
    {207, L"Stop", L"中断", L"中断"},
    {208, L"Wait for a while.", L"しばらくお待ちください。", L"请等待。"},
    {209, L"Searching for Axis number.", L"接続軸を捜しています。", L"正在寻找接续轴。"},
    {210, L"Select the Port number that connect with the Zarvi-NET.",
     L"Zarvi-NETに接続している シリアルポートナンバーを マウスでクリックして選択してください。",
     L"请点击与Zarvi-NET接续的串行接口编号。"},
    {211,
     L"Axis Number of this motor system can't be assigned by this command. Refer to the User's "
     L"Manul of this motor system on how to assign Axis Number. ",
     L"軸変更の指令を拒否されました。  通信による軸変更のできる機種かどうか確認してください。",
     L"轴变更指令被拒绝。请确认可通过通信进行变更的机种。"},
    {212, L"Current Axis number", L"現在の軸番号", L"当前轴番号"},
    {213, L"Search", L"検索", L"检索"},
    {214, L"Assign Axis number", L"軸番号の書換え", L"重新编辑轴番号"},
    {215, L"Change", L"書換え", L"重新编辑"},
    {216, L"Make sure that connected amplifier and/or motor is only one.",
     L"接続軸は必ず単軸としてください。", L"接续轴必须为单轴"},
}};

}  // namespace quorvel::test
