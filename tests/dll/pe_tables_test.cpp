// Reads the DLL file's own export and import tables.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "dll_test_support.h"

namespace {

// Keeps the file as raw bytes and not as a loaded image, so addresses taken from its headers go
// through At() before they are read. nt_ points into bytes_, which must therefore stay unchanged
// once the constructor has run.
class PeFile {
 public:
  explicit PeFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that can't be opened leaves bytes_ empty, so nt_ stays null and Valid() reports
    // false.
    if (bytes_.size() < sizeof(IMAGE_DOS_HEADER))
      return;
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes_.data());
    nt_ = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes_.data() + dos->e_lfanew);
  }

  // The other accessors read nt_ without a check, so the tests assert this first.
  bool Valid() const { return nt_ != nullptr && nt_->Signature == IMAGE_NT_SIGNATURE; }
  WORD Machine() const { return nt_->FileHeader.Machine; }

  std::set<std::string> ExportNames() const {
    std::set<std::string> names;
    const auto& dir = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (dir.VirtualAddress == 0)
      return names;
    auto exports = At<IMAGE_EXPORT_DIRECTORY>(dir.VirtualAddress);
    // The name table is itself an array of relative addresses, so each name takes two
    // translations: one for the array, one for its entry.
    auto nameRvas = At<DWORD>(exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
      names.insert(At<char>(nameRvas[i]));
    return names;
  }

  std::set<std::string> ImportedDlls() const {
    std::set<std::string> dlls;
    const auto& dir = nt_->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // The import table carries no count; a descriptor whose Name is zero ends it.
    for (auto desc = At<IMAGE_IMPORT_DESCRIPTOR>(dir.VirtualAddress); desc->Name != 0; ++desc) {
      std::string name = At<char>(desc->Name);
      // Windows matches DLL names without regard to case, so they are lowered here to compare with
      // the lower-case list in the test.
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      dlls.insert(name);
    }
    return dlls;
  }

 private:
  // File position of a relative virtual address.
  template <typename T>
  const T* At(DWORD rva) const {
    auto section = IMAGE_FIRST_SECTION(nt_);
    for (WORD i = 0; i < nt_->FileHeader.NumberOfSections; ++i, ++section) {
      const DWORD start = section->VirtualAddress;
      // Either size can be the larger: the raw one is padded to the file alignment, the virtual
      // one may include zero-filled data.
      const DWORD size = std::max(section->Misc.VirtualSize, section->SizeOfRawData);
      // With a section at 0x1000 whose raw data starts at 0x400, the address 0x1010 maps to file
      // offset 0x410.
      if (rva >= start && rva < start + size)
        return reinterpret_cast<const T*>(bytes_.data() + section->PointerToRawData +
                                          (rva - start));
    }
    return nullptr;
  }

  std::vector<char> bytes_;
  const IMAGE_NT_HEADERS64* nt_ = nullptr;
};

TEST(LibraryFile, IsAnX64DllWithExactlyTheFiveExports) {
  PeFile pe(LibraryPath());
  ASSERT_TRUE(pe.Valid());
  EXPECT_EQ(pe.Machine(), IMAGE_FILE_MACHINE_AMD64);
  // Comparing whole sets fails on an extra export as well as on a missing one.
  EXPECT_EQ(pe.ExportNames(),
            (std::set<std::string>{"cef_main_process_init", "cef_main_process_shutdown",
                                   "cef_sub_process_entry", "show_login_browser",
                                   "show_user_center"}));
}

TEST(LibraryFile, ImportsOnlySystemDllsAndTheEngine) {
  PeFile pe(LibraryPath());
  ASSERT_TRUE(pe.Valid());
  // No runtime of the compiler (libstdc++, libgcc, libwinpthread) may be needed.
  const std::set<std::string> allowed = {
      "kernel32.dll", "user32.dll",   "gdi32.dll",    "gdiplus.dll",  "comctl32.dll",
      "ole32.dll",    "oleaut32.dll", "msimg32.dll",  "msvcrt.dll",   "advapi32.dll",
      "shell32.dll",  "uuid.dll",     "libcef.dll",   "shlwapi.dll",  "ucrtbase.dll"};
  for (const std::string& dll : pe.ImportedDlls()) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    const bool apiSet = dll.rfind("api-ms-win-", 0) == 0;
    EXPECT_TRUE(apiSet || allowed.count(dll) != 0) << dll;
  }
  // The list above merely permits libcef.dll; this line demands it.
  EXPECT_EQ(pe.ImportedDlls().count("libcef.dll"), 1u);
}

}  // namespace
