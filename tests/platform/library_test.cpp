// Tests of run-time library loading: the project's plug-in by its device name, symbols by name and
// by ordinal, host libraries, and failures reported to the debug output.
#include "platform/library.h"

#include <gtest/gtest.h>

#include "support/CapturedDebugOutput.h"

namespace library = platform::library;

TEST(Library, LoadsTheProjectPluginByItsDeviceName) {
  // The second spelling adds a folder and changes the case of both name and extension, and it must
  // lead to the same exports as the bare name.
  for (const char16_t* name : {u"PlatformTestPlugin.dll", u"\\Windows\\platformtestplugin.DLL"}) {
    const library::Handle plugin = library::Load(name);
    ASSERT_TRUE(plugin);
    const auto answer = reinterpret_cast<int (*)()>(library::Symbol(plugin, "PlatformTestPluginAnswer"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer(), 42);
    // The function exported as ordinal 240 adds 240 to its argument, so 1 gives 241.
    const auto entry = reinterpret_cast<int (*)(int)>(library::SymbolByOrdinal(plugin, 240));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry(1), 241);
    EXPECT_EQ(library::Symbol(plugin, "NoSuchFunction"), nullptr);
    EXPECT_EQ(library::SymbolByOrdinal(plugin, 7), nullptr);  // listed, but not exported
    EXPECT_EQ(library::SymbolByOrdinal(plugin, 241), nullptr);
    EXPECT_EQ(library::SymbolByOrdinal(plugin, 0), nullptr);
    EXPECT_TRUE(library::Free(plugin));
  }
}

TEST(Library, LoadsHostLibrariesAsTheyStand) {
  const library::Handle math = library::Load(u"libm.so.6");
  ASSERT_TRUE(math);
  const auto cosine = reinterpret_cast<double (*)(double)>(library::Symbol(math, "cos"));
  ASSERT_TRUE(cosine);
  EXPECT_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(library::SymbolByOrdinal(math, 1), nullptr);  // no ordinal table
  EXPECT_TRUE(library::Free(math));
}

TEST(Library, ReportsWhatCanNotBeLoaded) {
  t7test::CapturedDebugOutput captured;
  EXPECT_EQ(library::Load(u"NoSuchLibrary.dll"), nullptr);
  EXPECT_TRUE(captured.Contains("Library \"NoSuchLibrary.dll\" not loaded: "));
  EXPECT_TRUE(captured.Contains("libNoSuchLibrary.so"));
  EXPECT_EQ(library::Load(u""), nullptr);
  // The count is taken after both failed loads, so it covers whatever either of them reported
  // since the capture began.
  EXPECT_EQ(captured.Messages().size(), 2u);
  EXPECT_EQ(library::Symbol(nullptr, "x"), nullptr);
  EXPECT_EQ(library::SymbolByOrdinal(nullptr, 240), nullptr);
  EXPECT_FALSE(library::Free(nullptr));
}

TEST(Library, ALibraryKeptLoadedOutlivesItsFree) {
  const library::Handle plugin = library::Load(u"PlatformTestPlugin.dll");
  ASSERT_TRUE(plugin);
  const auto answer = reinterpret_cast<int (*)()>(library::Symbol(plugin, "PlatformTestPluginAnswer"));
  ASSERT_TRUE(answer);
  // KeepLoaded is given an address inside the library, not the handle. It has to come before Free,
  // while the address still belongs to a loaded library. Free then still succeeds, but the code
  // stays mapped and the pointer can be called.
  EXPECT_TRUE(library::KeepLoaded(reinterpret_cast<const void*>(answer)));
  EXPECT_TRUE(library::Free(plugin));
  EXPECT_EQ(answer(), 42) << "still mapped";
  int onTheStack = 0;
  // The address of a local variable lies on the stack, in no loaded library, so there is nothing
  // to keep.
  EXPECT_FALSE(library::KeepLoaded(&onTheStack));
}
