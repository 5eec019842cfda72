// The packages as a user gets them: the .msi installed and removed silently with msiexec, the
// zip unpacked; the training copy of each driven end to end through its windows. CTest passes
// the packages as options (tests/package/CMakeLists.txt); a test whose package was not given is
// skipped. Under Wine everything runs in a prefix of its own; on Windows it installs for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/expected_texts.h"
#include "console_run.h"
#include "package_probe.h"
#include "ui_driver.h"
#include "windows/control_ids.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace control_id;
using test::ConsoleRun;
using test::Control;
using test::ProgramRun;
using test::Text;

struct Options {
  std::wstring msi;
  std::wstring olderMsi;
  std::wstring version;
  std::wstring zipFolder;
  std::wstring readOnlyTraining;
};

Options& Given() {
  static Options options;
  return options;
}

const wchar_t* Expected(int slot, bool japanese) {
  for (const auto& text : test::kExpectedUiTexts) {
    if (text.slot == slot) {
      return japanese ? text.japanese : text.english;
    }
  }
  return L"";
}

// Only reached when something is wrong: in the emulated 32-bit PC a program takes seconds to
// open its first window and to answer its first messages.
constexpr DWORD kSlowLimitMs = 60000;

// True once the window shows the text (or, with a message box open, false at once).
bool WaitForText(const ProgramRun& run, HWND window, const std::wstring& expected) {
  test::WaitFor([&] { return Text(window) == expected || !run.NoMessageBox(); }, kSlowLimitMs);
  return Text(window) == expected;
}

// The session a trainee starts with: search COM1 of the simulated bus (axis 0 answers), store a
// response delay of 20 ms ("V5" writes the stand-in's state file), exit.
void SearchAndStoreResponseDelay(const fs::path& program, bool japanese) {
  ProgramRun run(program.wstring(), L"", program.parent_path().wstring());
  ASSERT_TRUE(run.Started()) << program;
  HWND comSet = run.WaitForWindow(kComSetClass, kSlowLimitMs);
  ASSERT_NE(comSet, nullptr) << "program state " << run.WaitForExit(0);
  EXPECT_TRUE(WaitForText(run, comSet, Expected(200, japanese))) << Text(comSet);
  SendMessageW(Control(comSet, kCmbPort), CB_SETCURSEL, 0, 0);
  test::Click(Control(comSet, kCmdOK));

  HWND axisWindow = run.WaitForWindow(kQuorvel1Class, kSlowLimitMs);
  ASSERT_NE(axisWindow, nullptr) << "no axis window; a message box is open: "
                                 << !run.NoMessageBox();
  EXPECT_TRUE(WaitForText(run, axisWindow, Expected(214, japanese))) << Text(axisWindow);
  EXPECT_EQ(test::ComboEntries(Control(axisWindow, kComboCAxis)),
            (std::vector<std::wstring>{L"0"}));

  // The change ends in the read-back of 20 ms, or in a failure box.
  HWND delay = Control(axisWindow, kTextRtim);
  test::SetText(delay, L"20");
  test::Click(Control(axisWindow, kSetRtim));
  EXPECT_TRUE(WaitForText(run, delay, L" 20")) << Text(delay);
  if (!run.NoMessageBox()) {
    HWND box = run.WaitForMessageBox();
    ADD_FAILURE() << "the change failed: " << test::ReadMessageBox(box).text;
    test::PressOK(box);
  }
  test::Click(Control(axisWindow, kCmdExit));
  EXPECT_EQ(run.WaitForExit(kSlowLimitMs), 0u);
}

bool StoredResponseDelayOf20(const fs::path& stateFile) {
  return probe::ReadText(stateFile).find(" 12=20") != std::string::npos;
}

// A quorvelc.exe of a package, run from a folder of the test's own (as from any prompt): its
// output goes there, and it must still find the library beside itself.
ConsoleRun RunConsole(const fs::path& program, const std::wstring& arguments) {
  const test::TempFolder folder;
  test::ConsoleRunner runner(folder, program.wstring());
  return runner.Run(arguments);
}

std::string Command(const ConsoleRun& run) {
  const FlatJson fields = test::Fields(run);
  const auto command = fields.find("command");
  return command != fields.end() && std::holds_alternative<std::string>(command->second)
             ? std::get<std::string>(command->second)
             : std::string("<none>");
}

// Needs no bus, so it runs wherever the program is installed.
void ExpectPortsAsOneJsonObject(const fs::path& program) {
  const ConsoleRun run = RunConsole(program, L"ports --json");
  EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
  EXPECT_EQ(Command(run), "ports") << run.out;
  EXPECT_NE(run.out.find(R"("ports":[)"), std::string::npos) << run.out;
}

// The simulated bus of a training copy: only axis 0 answers on COM1.
void ExpectScanFindsAxis0(const fs::path& trainingFolder) {
  const ConsoleRun run = RunConsole(trainingFolder / L"quorvelc.exe", L"scan --port COM1 --json");
  EXPECT_EQ(run.exitCode, 0u) << run.out << run.err;
  EXPECT_EQ(Command(run), "scan") << run.out;
  EXPECT_NE(run.out.find(R"("axes":["0"])"), std::string::npos) << run.out;
}

std::ptrdiff_t TimesOnSystemPath(const fs::path& folder) {
  const std::vector<std::wstring> folders = probe::SystemPathFolders();
  return std::count_if(folders.begin(), folders.end(),
                       [&](const std::wstring& entry) { return probe::SamePath(entry, folder); });
}

// What "quorvelc" at a prompt opened now starts: the first one the machine's PATH leads to.
fs::path QuorvelcOnSystemPath() {
  for (const std::wstring& folder : probe::SystemPathFolders()) {
    if (fs::exists(fs::path(folder) / L"quorvelc.exe")) {
      return fs::path(folder) / L"quorvelc.exe";
    }
  }
  return {};
}

class MsiPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Given().msi.empty()) {
      GTEST_SKIP() << "no --msi given";
    }
    ASSERT_TRUE(probe::InstalledProducts().empty())
        << "a Quorvel is installed here already; the test would change it";
    programFolder_ = probe::ProgramFilesFolder() / L"Quorvel";
    trainingFolder_ = programFolder_ / L"training";
    pathBefore_ = probe::SystemPathFolders();
  }

  void TearDown() override {
    // A test that stopped half-way must not leave the product behind for the next one.
    for (const std::wstring& product : probe::InstalledProducts()) {
      probe::RunMsiexec(L"/x " + product + L" /qn");
    }
  }

  static DWORD Install(const std::wstring& package, const std::wstring& properties = L"") {
    return probe::RunMsiexec(L"/i \"" + package + L"\" /qn" +
                             (properties.empty() ? L"" : L" " + properties));
  }

  static DWORD Uninstall(const std::wstring& package) {
    return probe::RunMsiexec(L"/x \"" + package + L"\" /qn");
  }

  // The one installed Quorvel; empty (with a failure) when there is none or more than one.
  static std::wstring TheProduct() {
    const std::vector<std::wstring> products = probe::InstalledProducts();
    EXPECT_EQ(products.size(), 1u);
    return products.size() == 1 ? products[0] : std::wstring();
  }

  void ExpectNothingLeft() const {
    EXPECT_TRUE(probe::InstalledProducts().empty());
    EXPECT_FALSE(fs::exists(programFolder_)) << programFolder_;
    EXPECT_FALSE(probe::FindShortcut(L"Quorvel")) << "shortcut left";
    EXPECT_FALSE(probe::FindShortcut(L"Quorvel (simulated bus)")) << "shortcut left";
    EXPECT_FALSE(probe::RegistryKeyExists(HKEY_LOCAL_MACHINE, L"Software\\Quorvel"));
    // The program folder is gone from it, and nothing else is.
    EXPECT_EQ(probe::SystemPathFolders(), pathBefore_) << "the system PATH differs from before";
  }

  fs::path programFolder_;
  fs::path trainingFolder_;
  std::vector<std::wstring> pathBefore_;
};

TEST_F(MsiPackage, SilentInstallPutsTheProgramsAloneOnThePathAndUninstallRemovesThem) {
  ASSERT_EQ(Install(Given().msi), 0u);
  const std::wstring product = TheProduct();
  ASSERT_FALSE(product.empty());

  EXPECT_TRUE(fs::exists(programFolder_ / L"quorvel.exe"));
  EXPECT_FALSE(fs::exists(programFolder_ / L"ZVNTCOM.DLL")) << "would shadow the maker's library";
  EXPECT_EQ(TimesOnSystemPath(programFolder_), 1);
  const fs::path onPath = QuorvelcOnSystemPath();
  EXPECT_TRUE(probe::SamePath(onPath, programFolder_ / L"quorvelc.exe")) << onPath;
  ExpectPortsAsOneJsonObject(programFolder_ / L"quorvelc.exe");
  EXPECT_FALSE(fs::exists(trainingFolder_)) << "the training feature is installed only on request";
  EXPECT_FALSE(fs::exists(programFolder_ / L"quorvel.ini")) << "no LANG=, so no settings file";
  EXPECT_FALSE(probe::FindShortcut(L"Quorvel (simulated bus)"));
  const std::optional<probe::Shortcut> shortcut = probe::FindShortcut(L"Quorvel");
  ASSERT_TRUE(shortcut);
  EXPECT_TRUE(probe::SamePath(shortcut->target, programFolder_ / L"quorvel.exe"))
      << shortcut->target;
  EXPECT_TRUE(probe::SamePath(shortcut->workingDirectory, programFolder_))
      << shortcut->workingDirectory;

  // What Programs and Features shows.
  EXPECT_EQ(probe::ProductInfo(product, L"InstalledProductName"), L"Quorvel");
  EXPECT_EQ(probe::ProductInfo(product, L"VersionString"), Given().version);
  EXPECT_EQ(probe::ProductInfo(product, L"Publisher"), L"Quorvel");
  const fs::path location = probe::ProductInfo(product, L"InstallLocation");
  EXPECT_TRUE(probe::SamePath(location, programFolder_)) << location;
  const std::string icon = probe::ReadText(probe::ProductInfo(product, L"ProductIcon"));
  EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4)) << "the product icon is no icon";
  const std::wstring entry = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
  EXPECT_EQ(probe::RegistryText(HKEY_LOCAL_MACHINE, entry, L"DisplayName"), L"Quorvel");
  EXPECT_EQ(probe::RegistryText(HKEY_LOCAL_MACHINE, entry, L"DisplayVersion"), Given().version);
  EXPECT_EQ(probe::RegistryText(HKEY_LOCAL_MACHINE, entry, L"Publisher"), L"Quorvel");

  ASSERT_EQ(Uninstall(Given().msi), 0u);
  ExpectNothingLeft();
  EXPECT_FALSE(probe::RegistryKeyExists(HKEY_LOCAL_MACHINE, entry));
}

TEST_F(MsiPackage, UpgradeKeepsLanguageAndTrainingAndTheTrainingCopySearches) {
  if (Given().olderMsi.empty()) {
    GTEST_SKIP() << "no --older-msi given";
  }
  ASSERT_EQ(Install(Given().olderMsi, L"ADDLOCAL=ALL LANG=JP"), 0u);
  const std::wstring older = TheProduct();
  EXPECT_NE(probe::ProductInfo(older, L"VersionString"), Given().version);
  EXPECT_EQ(probe::SettingsLanguage(programFolder_ / L"quorvel.ini"), L"JP");
  EXPECT_EQ(probe::SettingsLanguage(trainingFolder_ / L"quorvel.ini"), L"JP");

  // Neither the feature nor the language is asked for again.
  ASSERT_EQ(Install(Given().msi), 0u);
  const std::wstring product = TheProduct();
  EXPECT_NE(product, older);
  EXPECT_EQ(probe::ProductInfo(product, L"VersionString"), Given().version);
  EXPECT_TRUE(fs::exists(programFolder_ / L"quorvel.exe"));
  EXPECT_FALSE(fs::exists(programFolder_ / L"ZVNTCOM.DLL"));
  EXPECT_EQ(probe::SettingsLanguage(programFolder_ / L"quorvel.ini"), L"JP");
  // The older version's entry went with it.
  EXPECT_EQ(TimesOnSystemPath(programFolder_), 1);
  // Wine's Windows Installer leaves MigrateFeatureStates a stub, so there the upgrade drops the
  // training feature; the step below adds it again.
  if (!probe::UnderWine()) {
    EXPECT_TRUE(fs::exists(trainingFolder_ / L"quorvel.exe"));
  }

  EXPECT_NE(Install(Given().olderMsi), 0u) << "the older version went over the newer one";
  EXPECT_EQ(probe::InstalledProducts(), std::vector<std::wstring>{product});

  // Adding the feature to an installed product, as the README says.
  ASSERT_EQ(Install(Given().msi, L"ADDLOCAL=Training"), 0u);
  EXPECT_EQ(probe::InstalledProducts(), std::vector<std::wstring>{product});
  EXPECT_TRUE(fs::exists(trainingFolder_ / L"quorvel.exe"));
  EXPECT_TRUE(fs::exists(trainingFolder_ / L"ZVNTCOM.DLL"));
  EXPECT_EQ(probe::SettingsLanguage(trainingFolder_ / L"quorvel.ini"), L"JP");
  const std::optional<probe::Shortcut> shortcut = probe::FindShortcut(L"Quorvel (simulated bus)");
  ASSERT_TRUE(shortcut);
  EXPECT_TRUE(probe::SamePath(shortcut->target, trainingFolder_ / L"quorvel.exe"))
      << shortcut->target;

  SearchAndStoreResponseDelay(trainingFolder_ / L"quorvel.exe", true);
  EXPECT_TRUE(StoredResponseDelayOf20(trainingFolder_ / L"zvntsim.state"));
  ExpectScanFindsAxis0(trainingFolder_);

  ASSERT_EQ(Uninstall(Given().msi), 0u);
  ExpectNothingLeft();
}

TEST(ZipPackage, HoldsTheProgramFolderAndATrainingCopyThatSearches) {
  if (Given().zipFolder.empty()) {
    GTEST_SKIP() << "no --zip-folder given";
  }
  const fs::path root = Given().zipFolder;
  std::vector<std::wstring> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files.push_back(fs::relative(entry.path(), root).generic_wstring());
    }
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::wstring>{L"README.txt", L"quorvel.exe", L"quorvelc.exe",
                                              L"training/ZVNTCOM.DLL", L"training/quorvel.exe",
                                              L"training/quorvelc.exe"}));

  ExpectPortsAsOneJsonObject(root / L"quorvelc.exe");
  SearchAndStoreResponseDelay(root / L"training" / L"quorvel.exe", false);
  EXPECT_TRUE(StoredResponseDelayOf20(root / L"training" / L"zvntsim.state"));
  ExpectScanFindsAxis0(root / L"training");
}

// Under Program Files a user without administrator rights cannot write beside the stand-in.
TEST(ZipPackage, TrainingCopyInAFolderNobodyMayWriteStoresInTheUsersOwnFolder) {
  if (Given().readOnlyTraining.empty()) {
    GTEST_SKIP() << "no --read-only-training given";
  }
  const fs::path folder = Given().readOnlyTraining;
  const fs::path ownFolder = probe::LocalAppDataFolder() / L"Quorvel" / L"zvntsim";
  std::error_code ignored;
  fs::remove(ownFolder / L"zvntsim.state", ignored);

  SearchAndStoreResponseDelay(folder / L"quorvel.exe", false);
  EXPECT_TRUE(StoredResponseDelayOf20(ownFolder / L"zvntsim.state"));
  EXPECT_FALSE(fs::exists(folder / L"zvntsim.state"));

  fs::remove_all(ownFolder, ignored);
  fs::remove(ownFolder.parent_path(), ignored);  // only if empty
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  quorvel::Options& options = quorvel::Given();
  struct Flag {
    std::string name;
    std::wstring* value;
    bool isPath;
  };
  const std::vector<Flag> flags = {
      {"--msi=", &options.msi, true},
      {"--older-msi=", &options.olderMsi, true},
      {"--version=", &options.version, false},
      {"--zip-folder=", &options.zipFolder, true},
      {"--read-only-training=", &options.readOnlyTraining, true},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto flag = std::find_if(flags.begin(), flags.end(), [&](const Flag& candidate) {
      return argument.rfind(candidate.name, 0) == 0;
    });
    if (flag == flags.end()) {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
    const std::string value = argument.substr(flag->name.size());
    *flag->value = flag->isPath ? quorvel::probe::FullPath(value) : quorvel::probe::Wide(value);
  }
  return RUN_ALL_TESTS();
}
