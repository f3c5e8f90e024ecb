// The extension text the library registers, as the engine received it. The
// page-script test under Node evaluates exactly this text.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "cef_test_control.h"
#include "dll_test_support.h"
#include "velmora_sdk_ui.h"

namespace {

TEST(RegisteredExtension, IsV8ExternWithTheBridgeHandler) {
  ceftest::Reset();
  cef_main_process_init(LibraryModule());
  ASSERT_TRUE(ceftest::WaitForWebKitInitialized());
  const std::vector<ceftest::ExtensionRecord> extensions = ceftest::Extensions();
  ASSERT_EQ(extensions.size(), 1u);
  EXPECT_EQ(extensions[0].name, L"v8/extern");
  EXPECT_TRUE(extensions[0].handler);
  EXPECT_EQ(extensions[0].code.rfind(L"var CefWebInstance = {};", 0), 0u);

  // Written for the Node test when the run asks for it.
  if (const char* path = std::getenv("VELMORA_EXTENSION_DUMP")) {
    const std::string code = CefString(extensions[0].code).ToString();
    std::ofstream out(path, std::ios::binary);
    out << code;
    EXPECT_TRUE(out.good()) << path;
  }
  cef_main_process_shutdown();
  ceftest::Reset();
}

}  // namespace
