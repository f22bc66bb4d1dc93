// The resources every program of ours carries (the test executable links
// the same ones): the version from the project, the copyright of the
// version box, the icon (the remover's its own), the manifest's Common
// Controls 6, per-monitor DPI awareness and long paths.
#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_window_texts.hpp"
#include "app/version.hpp"
#include "system/system_services.hpp"
#include "system/win32/windows_api.hpp"

namespace ostrel::testing {
namespace {

TEST(ResourcesTest, TheVersionResourceIsTheProjectVersion) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  DWORD ignored = 0;
  // A size of 0 means that no version resource was found; otherwise it is the buffer size the next
  // call needs.
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // VerQueryValueW hands out pointers into data, so the vector must stay alive and unchanged while
  // fixed and text are in use.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each 32-bit half packs two 16-bit numbers: for 1.1.0 the MS half is 0x00010001, and the high
  // word of the LS half is 0.
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), version::kMajor);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), version::kMinor);
  EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), version::kRevision);
  // 1 * 100 + 1 * 10 + 0 gives 110. This number and the 1.1.0 text below are fixed here, so both
  // change with a new release.
  EXPECT_EQ(version::kMajor * 100 + version::kMinor * 10 + version::kRevision, 110)
      << "this release is 1.1.0";
  wchar_t* text = nullptr;
  // The eight hex digits name the language and code page of the string table; if the resource is
  // built with another pair, this lookup fails.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\041104B0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_STREQ(text, L"1.1.0");
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\041104B0\\LegalCopyright",
                             reinterpret_cast<void**>(&text), &length));
  // wchar_t is 16 bits wide on Windows, so the text can be read as char16_t up to its terminating
  // NUL.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), kVersionCredit)
      << "the copyright is the version box's credit line";
}

TEST(ResourcesTest, TheIconIsThere) {
  EXPECT_NE(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 32, 32, 0), nullptr);
}

// The bytes of a program's icon image of `size` pixels, read from the file.
std::string IconImage(const std::filesystem::path& program, int size) {
  // Loaded as data, so none of the program's code runs and only its resources can be read.
  HMODULE module =
      LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  // An empty result stands for every failure here: the file does not load, icon group 1 is
  // missing, or its image is not found.
  if (module == nullptr) return {};
  std::string image;
  if (HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON); group != nullptr) {
    auto* directory = static_cast<PBYTE>(LockResource(LoadResource(module, group)));
    // An icon is stored in two steps: the group is a directory of images, and this picks the id of
    // the best fit for the size, under which the image itself is then looked up.
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
    if (HRSRC icon = FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON); icon != nullptr) {
      const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, icon)));
      // The bytes are copied out because the resource memory belongs to the module and is gone
      // after FreeLibrary.
      image.assign(bytes, SizeofResource(module, icon));
    }
  }
  FreeLibrary(module);
  return image;
}

TEST(ResourcesTest, TheSettingsRemoverHasAnIconOfItsOwnInEverySize) {
  const std::filesystem::path dir = ExecutableDirectory();
  for (int size : {16, 32, 48, 256}) {
    SCOPED_TRACE(size);
    const std::string ostrel = IconImage(dir / "Ostrel.exe", size);
    const std::string unreg = IconImage(dir / "OstrelUnReg.exe", size);
    // Checked for each program, since one missing image would still differ from the other and
    // satisfy the comparison below.
    EXPECT_FALSE(ostrel.empty());
    EXPECT_FALSE(unreg.empty());
    EXPECT_NE(ostrel, unreg) << "the two programs look alike";
  }
}

TEST(ResourcesTest, TheManifestAsksForCommonControls6AndPerMonitorDpi) {
  HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
  // Loading by bare name lets the manifest's activation context choose the assembly; a full path
  // would bypass that choice.
  if (comctl == nullptr) comctl = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(comctl, nullptr);
  // The comctl32 of the Common-Controls 6 assembly, from the side-by-side
  // store. (Its DllGetVersion says 6 on Windows but 5.81 under Wine, so
  // the assembly's place tells.)
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(comctl, path, MAX_PATH);
  std::wstring where(path);
  // The case of the path can vary, so it is lowered to match the lowercase text searched for.
  for (wchar_t& c : where) c = static_cast<wchar_t>(towlower(c));
  // Ending the text at "_6." accepts any 6.x build of the assembly.
  EXPECT_NE(where.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."), std::wstring::npos)
      << std::string(where.begin(), where.end());
  // Both versions of per-monitor awareness map to this one value.
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);
}

}  // namespace
}  // namespace ostrel::testing

namespace ostrel::testing {
namespace {

TEST(ResourcesTest, TheManifestDeclaresLongPaths) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  // A resource has no terminating NUL, so its length must come from SizeofResource.
  const std::string manifest(bytes, SizeofResource(nullptr, found));
  // Starting at the closing bracket of the opening tag leaves out any namespace attribute, but the
  // value must be exactly true with no spaces around it.
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
}

}  // namespace
}  // namespace ostrel::testing
