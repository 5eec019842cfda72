// The axis window's three Set buttons pressed over whatever the boxes hold: a text the rules
// cannot read is answered with one notice and no call to the bus; a readable one is sent as read.
// Input: UTF-16 units; the texts of ComboCAxis, ComboNAxis, TextRtim and ComboBaud, separated by
// NUL (which no control's text can hold).
#include <map>
#include <vector>

#include "fuzz_support.h"
#include "unit/fakes/fake_quorvel1_view.h"
#include "unit/fakes/idle_services.h"
#include "windows/quorvel1.h"

namespace quorvel {
namespace {

std::vector<std::string> calls;
// What the axis holds, by address: it keeps whatever is written, so no change reads as not kept.
std::map<int32_t, int32_t> memory;

int32_t ZVNT_CALL Reopen() { return 1; }
int32_t ZVNT_CALL Init(const char*, int32_t, int32_t, int32_t, int32_t, int32_t*) { return 1; }
int32_t ZVNT_CALL State() { return kZvntStateConnected; }
int32_t ZVNT_CALL GetAxes(int16_t*) { return 1; }
int32_t ZVNT_CALL Close() { return 1; }
int32_t ZVNT_CALL Form1(const char* command, int32_t axis, int32_t, int32_t, uint8_t*, int32_t*) {
  calls.push_back("form1 " + std::string(command) + " " + std::to_string(axis));
  return 1;
}
int32_t ZVNT_CALL Form3(const char* command, int32_t axis, int32_t, int32_t, int32_t*, int32_t*) {
  calls.push_back("form3 " + std::string(command) + " " + std::to_string(axis));
  return 1;
}
int32_t ZVNT_CALL Read(int32_t axis, int32_t address, int32_t* value) {
  calls.push_back("read " + std::to_string(axis) + " " + std::to_string(address));
  *value = memory[address];
  return 1;
}
int32_t ZVNT_CALL Write(int32_t axis, int32_t address, int32_t* value) {
  calls.push_back("write " + std::to_string(axis) + " " + std::to_string(address) + " " +
                  std::to_string(*value));
  memory[address] = *value;
  return 1;
}
int32_t ZVNT_CALL Load(int32_t axis) {
  calls.push_back("load " + std::to_string(axis));
  return 1;
}
int32_t ZVNT_CALL Unform(int32_t axis, int32_t, const char* command, int32_t*, int32_t*) {
  calls.push_back("unform " + std::to_string(axis) + " " + command);
  return 1;
}
int32_t ZVNT_CALL Exchange(int32_t oldAxis, int32_t newAxis) {
  calls.push_back("exchange " + std::to_string(oldAxis) + " " + std::to_string(newAxis));
  return 1;
}

constexpr ZvntApi kApi{Reopen, Init, State, GetAxes, Close,  Form1,
                       Form3,  Read, Write, Load,    Unform, Exchange};

class Boxes final : public MessageBoxService {
 public:
  void Show(const MessageBoxSpec& box) override { shown.push_back(box); }
  std::vector<MessageBoxSpec> shown;
};

struct Rig {
  Rig() {
    memory = {{kAddressBaudCode, 19}, {kAddressResponseDelay, 20}};
    shared.AxisCount = 1;
    PrepareMain(shared, {[](std::wstring_view, std::wstring_view) { return std::wstring(); }, L"",
                         [](int id) { return L"<" + std::to_wstring(id) + L">%1"; }});
    window.OnLoad();
  }
  MainModule shared;
  test::NoPump pump;
  KelWrapper kel{kApi, pump};
  Boxes boxes;
  test::FakeQuorvel1View view;
  test::NoHost host;
  Quorvel1 window{shared, kApi, kel, boxes, view, host};
};

// A notice quotes at most a few dozen characters of what was typed, and nothing that would break
// its lines, hide its words or turn their direction.
void CheckReadable(const MessageBoxSpec& box) {
  QUORVEL_FUZZ_CHECK(box.text.size() <= 100);
  for (size_t i = 0; i < box.text.size(); ++i) {
    const wchar_t c = box.text[i];
    const bool ownLineEnd = c == L'\n' && i + 1 == box.text.size();  // "(#0213)\n"
    QUORVEL_FUZZ_CHECK((c >= 0x20 || ownLineEnd) && !(c >= 0x7F && c <= 0x9F));
    QUORVEL_FUZZ_CHECK(c != 0x200E && c != 0x200F && !(c >= 0x202A && c <= 0x202E) &&
                       !(c >= 0x2066 && c <= 0x2069) && c != 0x2028 && c != 0x2029);
    if (c >= 0xD800 && c <= 0xDBFF) {
      QUORVEL_FUZZ_CHECK(i + 1 < box.text.size() && box.text[i + 1] >= 0xDC00 &&
                         box.text[i + 1] <= 0xDFFF);
      ++i;
    } else {
      QUORVEL_FUZZ_CHECK(!(c >= 0xDC00 && c <= 0xDFFF));
    }
  }
}

// One press: either a single notice and no call, or the calls the change makes and no notice.
void Press(Rig& rig, void (Quorvel1::*button)(), bool readable) {
  calls.clear();
  rig.boxes.shown.clear();
  (rig.window.*button)();
  if (readable) {
    QUORVEL_FUZZ_CHECK(rig.boxes.shown.empty());
    QUORVEL_FUZZ_CHECK(!calls.empty());
  } else {
    QUORVEL_FUZZ_CHECK(rig.boxes.shown.size() == 1);
    QUORVEL_FUZZ_CHECK(calls.empty());
    CheckReadable(rig.boxes.shown.front());
  }
}

}  // namespace
}  // namespace quorvel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::wstring input = fuzz::Utf16Units(data, size);
  const auto [cAxis, rest1] = fuzz::SplitOnce(input, L'\0');
  const auto [nAxis, rest2] = fuzz::SplitOnce(rest1, L'\0');
  const auto [rtim, baud] = fuzz::SplitOnce(rest2, L'\0');

  // Each box is filled just before its button is pressed: a change's read-back rewrites them.
  Rig rig;
  rig.view.cAxisText = cAxis;
  rig.view.nAxisText = nAxis;
  // Full-width forms from an input method count as their ASCII forms.
  const auto current = ParseAxisNumber(AsciiForm(cAxis));
  const std::wstring nAscii = AsciiForm(nAxis);
  const auto newAxis = nAscii.empty() ? std::nullopt : HexDigitValue(nAscii.back());
  if (nAxis.empty()) {
    calls.clear();
    rig.window.OnSetAxis();
    QUORVEL_FUZZ_CHECK(calls.empty() && rig.boxes.shown.empty());
  } else {
    Press(rig, &Quorvel1::OnSetAxis, current && newAxis);
    if (current && newAxis) {
      const std::string command =
          "xs" + std::string(1, static_cast<char>(nAscii.back())) + "00000000";
      QUORVEL_FUZZ_CHECK(calls.front() == "unform " + std::to_string(*current) + " " + command);
      QUORVEL_FUZZ_CHECK(rig.window.CurrentAxis() == *newAxis);
      QUORVEL_FUZZ_CHECK(rig.view.cAxisText == AxisNumberText(*newAxis));
    }
  }
  const int32_t axis = rig.window.CurrentAxis();

  rig.view.rtimText = rtim;
  const auto delay = ParseResponseDelay(AsciiForm(rtim));
  Press(rig, &Quorvel1::OnSetRtim, delay.has_value());
  if (delay) {
    QUORVEL_FUZZ_CHECK(calls.front() ==
                       "write " + std::to_string(axis) + " 12 " + std::to_string(*delay));
  }

  // Typed text leaves no entry chosen, even an entry's own text; a text starting with U+0001
  // stands for a pick of entry -1 to 8 (the list has 0 to 7) after it.
  rig.view.SetBaudText(std::wstring(baud));
  if (!baud.empty() && baud.front() == L'\x01') {
    rig.view.SelectBaudEntry(static_cast<int>(baud.size() % 10) - 1);
  }
  const int index = rig.view.SelectedBaudIndex();
  const auto code = index < 0 ? std::nullopt
                              : std::optional<int32_t>(kBaudTable[static_cast<size_t>(index)].code);
  Press(rig, &Quorvel1::OnSetBaud, code.has_value());
  if (code) {
    QUORVEL_FUZZ_CHECK(calls.front() ==
                       "write " + std::to_string(axis) + " 9 " + std::to_string(*code));
  }
  return 0;
}
