// Tests of the album's script module "pictorium_svc", opened after the engine's in one script state:
// the album's classes joined to the engine's type records (one record for the types both declare),
// an album layout taken over by a list view, the album's read-only events reaching Lua handlers when
// the change made by a program the script started comes back on the UI thread, the album's pictures
// lent to the script, tick counts and registry words crossing whole, the module functions and
// constants, the wrappers' argument errors, and the service library kept loaded once its module was
// opened.
#include "ScriptModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AlbumPathLayout.h"
#include "bindings/ModuleState.h"
#include "CountedAlloc.h"
#include "InstalledLogger.h"
#include "luart/fastheap.h"
#include "PictoriumService/ServiceInterfaces.h"
#include "platform/library.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "QuenroPictorium.h"
#include "ServiceDoubles.h"
#include "support/CapturedDebugOutput.h"
#include "support/DevicePrograms.h"
#include "support/Eventually.h"
#include "support/ScopedVirtualClock.h"
#include "support/SeededRegistry.h"
#include "support/UiDispatcher.h"
#include "tessel7/bindings/SwigModuleTable.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/script/event.h"
#include "tessel7/script/out_param.h"

namespace {

using Orvanta::Services::Pictorium::AlbumPathLayout;

// A state with the engine's module and then the album's opened. It goes before the dispatcher, so
// the albums the scripts left are collected while the dispatcher is there.
class AlbumModule : public ::testing::Test {
 protected:
  AlbumModule() { luaopen_pictorium_svc(m_state.L); }

  std::string Run(const std::string& code) const { return m_state.Run(code); }
  // The album module's own record of the type of that key.
  static SwigTypeInfo* AlbumRecord(const char16_t* key) {
    SwigModule* album = PictoriumModule().Record();
    for (int i = 0; i < album->size; ++i)
      if (std::u16string_view(album->types[i]->name) == key) return album->types[i];
    return nullptr;
  }

  albumtest::InstalledLogger m_log;
  t7test::UiDispatcher m_ui;
  bindingtest::ModuleState m_state;
};

TEST_F(AlbumModule, TheAlbumsClassesJoinTheEnginesTypesWithOneRecordForTheTypesBothDeclare) {
  EXPECT_EQ(Run("assert(swig_type(QuenroPictorium()) == 'Orvanta::Services::Pictorium::QuenroPictorium *')\n"
                "assert(swig_type(AlbumPathLayout()) == 'Orvanta::Services::Pictorium::AlbumPathLayout *')\n"
                "assert(QuenroPictorium_GetPlatform() == 1 and ORVANTA_PLATFORM_TAVEN == 1)\n"
                "assert(ORVANTA_PLATFORM_NONE == 0 and ORVANTA_PLATFORM_MORVI == 2)\n"
                "assert(ORVANTA_PLATFORM_SIRRA_S2 == 3 and ORVANTA_PLATFORM_KELDA_S2 == 4)\n"
                "assert(ORVANTA_PLATFORM_VARNO == 5)\n"
                "assert(type(QuenroPictorium_IsPanelHVGA()) == 'boolean')"),
            "");
  for (const char16_t* key : {u"_p_out_paramTbool_t", u"_p_tessel7__PathLayout", u"_p_ostrim__detail__ILuaEvent",
                              u"_p_tessel7__Image", u"_p_tessel7__Node"}) {
    ASSERT_NE(AlbumRecord(key), nullptr);
    EXPECT_EQ(AlbumRecord(key), m_state.Type(key)) << "one record for both modules";
  }

  // An engine event hands its handler the holder, whose class both modules declare.
  ostrim::event<void (*)(out_param<bool>)> asked;
  m_state.LendEvent(asked, u"asked");
  ASSERT_EQ(Run("asked:connect(function(answer)\n"
                "  assert(swig_type(answer) == 'out_param<bool > *' and answer:get() == false)\n"
                "  answer.value = true\n"
                "end)"),
            "");
  bool answer = false;
  asked.Fire(out_param<bool>(&answer));
  EXPECT_TRUE(answer);
}

TEST_F(AlbumModule, AnAlbumLayoutIsTakenOverByAListViewAndDeletedOnceWithIt) {
  const int32_t before = g_UsedSize;
  {
    // In a movie with a script state, so the list view keeps its layout's script handle.
    tessel7::Movie movie;
    tessel7::ListView list;
    tessel7::ObjectContext context;
    context.m_pMovie = &movie;
    context.m_pState = m_state.L;
    list.OnAttached(context);
    m_state.Lend(list, u"list");
    ASSERT_EQ(Run("local layout = AlbumPathLayout()\n"
                  "assert(layout.UsePositionPath and layout.UseRotationPath, 'a path layout')\n"
                  "layout.ItemSize = Vector3F(10, 20, 0)\n"
                  "layout:NotifyPathChanged()\n"
                  "layout:ReflectItemZRotation(0)\n"
                  "assert(math.abs(layout:GetItemZRotation(0)) >= 5 and layout:GetItemZRotation(200) == 7)\n"
                  "list:SetLayout(layout)\n"
                  "assert(list:GetLayout() == layout)\n"
                  "assert(swig_type(list:GetLayout()) == 'Orvanta::Services::Pictorium::AlbumPathLayout *')\n"
                  "assert(list:GetLayout().ItemSize.y == 20)\n"
                  "layout = nil collectgarbage('collect')"),
              "");
    EXPECT_NE(dynamic_cast<AlbumPathLayout*>(list.GetLayoutObject()), nullptr);
    EXPECT_GT(g_UsedSize, before) << "the list view keeps the layout the script let go";
  }
  EXPECT_EQ(Run("collectgarbage('collect')"), "");
  EXPECT_EQ(g_UsedSize, before) << "deleted with the list view, once";

  EXPECT_EQ(Run("local album = QuenroPictorium() album = nil collectgarbage('collect')"), "");
  EXPECT_EQ(g_UsedSize, before) << "a collected album gives its counted memory back";
}

TEST_F(AlbumModule, TheAlbumsEventsAreReadOnlyAndRunTheirLuaHandlersOnTheUiThread) {
  ASSERT_EQ(Run("album = QuenroPictorium()\n"
                "assert(album:Init(0))\n"
                "updates, finished = {}, {}\n"
                "album.OnDBUpdate:connect(function(value) updates[#updates + 1] = value end)\n"
                "album.OnFinishDecode:connect(function(index, decoded)\n"
                "  finished[#finished + 1] = index * 10 + decoded\n"
                "end)\n"
                "assert(album.OnDBUpdate.count == 1 and album.OnFinishDecode.count == 1)"),
            "");
  EXPECT_EQ(Run("album.OnDBUpdate = nil"), "test:1: Attempt to set immutable variable: OnDBUpdate");
  EXPECT_EQ(Run("album.OnFinishDecode = function() end"), "test:1: Attempt to set immutable variable: OnFinishDecode");

  // A program the script starts changes the indexer's value; the change reaches the album on its
  // notification thread and the script on the UI's.
  t7test::RegisterDevicePrograms();
  ASSERT_EQ(Run("album:CreateProcess('AlbumTestChild.exe', '5')"), "");
  ASSERT_TRUE(t7test::Eventually([&] { return !m_ui.Empty(); }));
  EXPECT_EQ(platform::registry::ReadDword(platform::registry::kLocalMachine, u"Software\\Quenro\\QuenroAlbum",
                                          u"tickcount"),
            5u);
  EXPECT_EQ(Run("assert(#updates == 0, 'not on the notification thread')"), "");
  m_ui.RunOperations();
  QuenroPictorium* album =
      m_state.Object<QuenroPictorium>("album", AlbumRecord(u"_p_Orvanta__Services__Pictorium__QuenroPictorium"));
  ASSERT_NE(album, nullptr);
  QuenroPictorium::MainThreadFinishDecode(album, 3, 1);
  EXPECT_EQ(Run("assert(#updates == 1 and updates[1] == 1)\n"
                "assert(#finished == 1 and finished[1] == 31)\n"
                "album:DeInit() album = nil collectgarbage('collect')"),
            "");
}

// A script that starts programs without end has no more than the platform's bound of them
// running; the rest are refused with the reason in the debug output.
TEST_F(AlbumModule, AScriptStartsNoMoreProgramsThanMayRun) {
  t7test::RegisterDevicePrograms();
  t7test::CapturedDebugOutput captured;
  ASSERT_EQ(Run("album = QuenroPictorium()\n"
                "for i = 1, 3 * 8 do album:CreateProcess('AlbumTestChild.exe', 'sleep') end\n"
                "album = nil collectgarbage('collect')"),
            "");
  EXPECT_TRUE(captured.Contains("Program \"AlbumTestChild.exe\" not started: this process runs 8 programs already"))
      << captured.Text();
  EXPECT_FALSE(platform::process::Start(u"AlbumTestChild.exe", u"sleep")) << "all of them still run";
  platform::process::EndStartedPrograms();
  EXPECT_TRUE(platform::process::Start(u"AlbumTestChild.exe", u"0"));
}

TEST_F(AlbumModule, PicturesAreLentAndNumbersCrossWhole) {
  t7test::ScopedVirtualClock clock(100000);
  EXPECT_EQ(Run("album = QuenroPictorium()\n"
                "assert(album:Init(0) and album:GetImageCount() == 0)\n"
                "local picture = album:GetImage(0)\n"
                "assert(swig_type(picture) == 'tessel7::Image *' and album:IsImageBlank() == 1)\n"
                "assert(picture.Width == 256 and picture.Height == 512, 'the placeholder')\n"
                "assert(album:GetImage(1) == picture, 'the album refills one picture')\n"
                "assert(album:GetImageFilePath(0) == '' and album:GetRandom(3, 2) == 3)\n"
                "assert(album:GetTickCount() == 100000, album:GetTickCount())\n"
                "album:StartTickCount()"),
            "");
  clock.Advance(40000);
  EXPECT_EQ(Run("assert(album:TickCountDelta() == 40000, album:TickCountDelta())\n"
                "assert(album:SetRegDWORDValue(2, 'Software\\\\Album', 'Big', 3000000000))\n"
                "assert(album:GetForegroundWindowClassName() == '', 'headless')\n"
                "album:DeInit() picture = nil album = nil collectgarbage('collect')"),
            "");
  EXPECT_EQ(platform::registry::ReadDword(platform::registry::kCurrentUser, u"Software\\Album", u"Big"), 3000000000u);
}

TEST_F(AlbumModule, SetRegDWORDValueAnswersFalseWhenTheRegistryCantKeepTheValue) {
  t7test::SeededRegistry registry;
  // The registry's file can't be replaced: a folder has the name of its temporary.
  std::filesystem::create_directory(registry.Root().HostFolder() + "/registry.reg.tmp");
  EXPECT_EQ(Run("album = QuenroPictorium()\n"
                "assert(album:SetRegDWORDValue(2, 'Software\\\\Album', 'Lost', 1) == false)\n"
                "album = nil collectgarbage('collect')"),
            "");
}

TEST_F(AlbumModule, AWrongArgumentIsRefusedWithItsPosition) {
  ASSERT_EQ(Run("album = QuenroPictorium() layout = AlbumPathLayout()"), "");
  const struct {
    const char* call;
    const char* error;
  } cases[] = {
      {"album.GetImageCount(layout)",
       "test:1: Invalid argument 1 to 'GetImageCount' (QuenroPictorium expected, got AlbumPathLayout)"},
      {"album.GetRandom(nil, 1, 2)", "test:1: Invalid argument 1 to 'GetRandom' (QuenroPictorium expected, got nil)"},
      {"album.GetTickCount(5)", "test:1: Invalid argument 1 to 'GetTickCount' (QuenroPictorium expected, got number)"},
      {"album:TimeSlotMultiSampling(album)",
       "test:1: Invalid argument 2 to 'TimeSlotMultiSampling' (Component expected, got QuenroPictorium)"},
      {"album:TimeSlotMultiSampling(nil)", ""},
      {"QuenroPictorium_PhotoItemMultiSampling(album)",
       "test:1: Invalid argument 1 to 'QuenroPictorium_PhotoItemMultiSampling' (Node expected, got QuenroPictorium)"},
      {"QuenroPictorium_PhotoItemMultiSampling(nil)", ""},
      {"layout.GetItemZRotation(album, 0)",
       "test:1: Invalid argument 1 to 'GetItemZRotation' (AlbumPathLayout expected, got QuenroPictorium)"},
      {"layout.ResetItemsZRotation(TileLayout())",
       "test:1: Invalid argument 1 to 'ResetItemsZRotation' (AlbumPathLayout expected, got TileLayout)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.call), c.error) << c.call;
}

// Once the album's module was opened, the engine's records point into the service library (the ring
// of modules, the cast lists, the out_param_bool class the album declares too): unloading the
// service leaves the library loaded, and the engine's classes still serve in a new state.
TEST(AlbumModuleLibrary, TheServiceLibraryStaysLoadedOnceItsModuleWasOpened) {
  t7test::SeededRegistry registry;
  albumtest::SeedVendorKey();
  t7test::CapturedDebugOutput output;
  platform::library::Handle library = platform::library::Load(u"PictoriumService.dll");
  ASSERT_NE(library, nullptr) << output.Text();
  auto create =
      reinterpret_cast<CreateServiceInstance>(platform::library::Symbol(library, kCreateServiceInstanceSymbol));
  ASSERT_NE(create, nullptr);
  ServiceObject* service = create();
  albumtest::TestHost host;
  ASSERT_EQ(service->Initialize(&host), 1);
  ASSERT_EQ(host.modules.count(kScriptModuleName), 1u);
  {
    bindingtest::ModuleState state;
    EXPECT_EQ(host.modules[kScriptModuleName](state.L), 1);
    EXPECT_EQ(state.Run("assert(swig_type(AlbumPathLayout()) == 'Orvanta::Services::Pictorium::AlbumPathLayout *')"),
              "");
  }
  service->Shutdown();
  service->Release();
  EXPECT_TRUE(platform::library::Free(library));
  output.Clear();
  report_fastheap();
  EXPECT_TRUE(output.Contains("\tName: PictoriumService , Used size:")) << "still loaded";

  bindingtest::ModuleState state;
  ostrim::event<void (*)(out_param<bool>)> asked;
  state.LendEvent(asked, u"asked");
  ASSERT_EQ(state.Run("asked:connect(function(answer) answer.value = true end)"), "");
  bool answer = false;
  asked.Fire(out_param<bool>(&answer));
  EXPECT_TRUE(answer);
}

}  // namespace
