// GLESPlatform.cpp - the built-in types of GLES movies and their lookup by type name.
#include "tessel7/engine/GLESPlatform.h"

#include <string_view>

#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/foundation/NearestName.h"
#include "tessel7/lists/ListView.h"
#include "tessel7/lists/SequentialListView.h"
#include "tessel7/render/GLESMask.h"
#include "tessel7/render/GLESOrthographicCamera.h"
#include "tessel7/render/GLESPerspectiveCamera.h"
#include "tessel7/render/GLESSprite2D.h"
#include "tessel7/render/GLESStage.h"
#include "tessel7/render/GLESText.h"
#include "tessel7/render/GLESTexture.h"
#include "tessel7/render/Group.h"
#include "tessel7/scene/Behavior.h"
#include "tessel7/scene/Component.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/GLESTextureCharacter.h"
#include "tessel7/scene/Sound.h"
#include "tessel7/windows/CWindowSprite.h"

namespace tessel7 {

namespace {

constexpr char16_t kSourceFile[] = u".\\src\\GLESPlatform";

}  // namespace

GLESPlatform::GLESPlatform() = default;
GLESPlatform::~GLESPlatform() = default;

void GLESPlatform::Add(IAssetPlugin* plugin) {
  if (plugin == nullptr)
    Debug::AssertFailure(u"false", kSourceFile, __LINE__);
  else
    m_Assets.emplace_back(plugin);
}

void GLESPlatform::Add(ICharacterPlugin* plugin) {
  if (plugin == nullptr)
    Debug::AssertFailure(u"false", kSourceFile, __LINE__);
  else
    m_Characters.emplace_back(plugin);
}

// One row per type, in lookup order. The engine's own types come first: the component character,
// then "Group", "Component", "Behavior", "Sound", "ListView" and "SequentialListView". Then the
// drawing types: the texture character, then "GLESSprite2D", "WindowSprite", "GLESTexture",
// "GLESText", "2D Camera", "3D Camera" and "GLESMask". A type keeps its place in this order when its
// row is added.
bool GLESPlatform::RegisterPlugins() {
  AddCharacter<ComponentClipCharacter>(u"nothing");
  AddAsset<Group>();
  AddAsset<Component>();
  AddAsset<Behavior>();
  AddAsset<Sound>();
  AddAsset<ListView>();
  AddAsset<SequentialListView>();

  AddCharacter<GLESTextureCharacter>(u"bmp,jpg,png,gif");
  AddAsset<GLESSprite2D>();
  AddAsset<CWindowSprite>();
  AddAsset<GLESTexture>();
  AddAsset<GLESText>();
  AddAsset<GLESOrthographicCamera>();
  AddAsset<GLESPerspectiveCamera>();
  AddAsset<GLESMask>();
  return true;
}

bool GLESPlatform::CreateStage(Stage** stage) {
  if (stage == nullptr) return false;
  *stage = new (std::nothrow) GLESStage();
  return *stage != nullptr;
}

bool GLESPlatform::CreateAsset(const char16_t* type, Asset** out) {
  if (type == nullptr) return false;
  // The name last asked for on this thread is kept: a scene makes many objects of a few classes
  // in a row.
  thread_local Bstrlib::BString last;
  if (last.length() == 0 || std::u16string_view(last.CStr()) != type) last = Bstrlib::BString(type);
  const Bstrlib::BString name = last;  // shared, not copied: a nested call may change `last`
  for (const auto& plugin : m_Assets)
    if (plugin->Create(name, out) && *out != nullptr) return true;
  return false;
}

bool GLESPlatform::CreateCharacter(const char16_t* type, boost::intrusive_ptr<BaseCharacter>& out) {
  if (type == nullptr) return false;
  const Bstrlib::BString name(type);
  for (const auto& plugin : m_Characters)
    if (plugin->Create(name, out) && out) return true;
  return false;
}

std::u16string GLESPlatform::AssetTypeMeant(std::u16string_view written) const {
  NearestName nearest(written);
  for (const auto& plugin : m_Assets) nearest.Offer(plugin->TypeName());
  return nearest.Best();
}

bool GLESPlatform::OpenScriptBindings(lua_State* state) {
  luaopen_tessel7(state);
  return true;
}

}  // namespace tessel7
