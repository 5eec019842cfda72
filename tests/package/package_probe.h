// What a package left on the machine, asked the way Windows itself reports it: Windows Installer
// for the product, the shell for folders and shortcuts, the registry, the profile functions.
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::probe {

// The product codes of every installed Quorvel (of any version), found by its UpgradeCode.
std::vector<std::wstring> InstalledProducts();
// A property Windows Installer keeps for an installed product ("VersionString", "Publisher", …);
// empty when it has none.
std::wstring ProductInfo(const std::wstring& productCode, const wchar_t* property);
// Runs msiexec.exe with these arguments and returns its exit code.
DWORD RunMsiexec(const std::wstring& arguments);

// Program Files as a program of this test's architecture sees it: the folder a package of the
// same architecture installs into.
std::filesystem::path ProgramFilesFolder();
std::filesystem::path LocalAppDataFolder();

struct Shortcut {
  std::filesystem::path target;
  std::filesystem::path workingDirectory;
};
// A Start-menu shortcut of that name, for all users or (as Wine places a per-machine package's
// shortcuts) for the current one.
std::optional<Shortcut> FindShortcut(const std::wstring& name);

// A text value, or whether a key exists, in either registry view (64- or 32-bit).
std::wstring RegistryText(HKEY root, const std::wstring& key, const wchar_t* name);
bool RegistryKeyExists(HKEY root, const std::wstring& key);
// The machine's PATH as a prompt opened now gets it: the folders of the Session Manager's Path
// value, variables expanded. Empty entries name no folder and are left out: Wine's Windows
// Installer leaves a ";" behind where it took a folder out.
std::vector<std::wstring> SystemPathFolders();
// [Config] LANG= of a settings file, read with the profile functions as the program reads it.
std::wstring SettingsLanguage(const std::filesystem::path& file);
std::string ReadText(const std::filesystem::path& file);

// The same file or folder, whatever the case, separators or trailing separator.
bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b);
bool UnderWine();

std::wstring Wide(const std::string& text);
// A path given on the command line, made absolute (under Wine a Unix path lands on drive Z:).
std::wstring FullPath(const std::string& path);

}  // namespace quorvel::probe
