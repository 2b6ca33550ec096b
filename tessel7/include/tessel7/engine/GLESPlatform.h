// GLESPlatform.h - the platform of OpenGL ES movies: it makes GLES stages, and keeps the factories
// of the built-in scene types in two lists, character plug-ins and asset plug-ins, asked in the
// order they were registered; the first that knows a type name makes the object. A type name that
// no plug-in knows makes nothing, silently: the scene readers skip such an element. Each scene's
// script state gets the engine's script module from here.
#pragma once

#include <memory>
#include <new>
#include <vector>

#include "tessel7/foundation/Export.h"
#include "tessel7/scene/AssetPlugin.h"
#include "tessel7/scene/CharacterPlugin.h"
#include "tessel7/scene/Platform.h"

namespace tessel7 {

class TESSEL7_API GLESPlatform : public Platform {
 public:
  GLESPlatform();
  ~GLESPlatform() override;
  GLESPlatform(const GLESPlatform&) = delete;
  GLESPlatform& operator=(const GLESPlatform&) = delete;

  // Fills both lists with the built-in types, in lookup order; true.
  bool RegisterPlugins() override;
  // A GLESStage with its defaults (240 x 320, nothing open).
  bool CreateStage(Stage** stage) override;
  bool CreateAsset(const char16_t* type, Asset** out) override;
  bool CreateCharacter(const char16_t* type, boost::intrusive_ptr<BaseCharacter>& out) override;
  // Opens the engine's script module in the state; true whatever the module says.
  bool OpenScriptBindings(lua_State* state) override;
  // The nearest type name of its asset plug-ins.
  std::u16string AssetTypeMeant(std::u16string_view written) const override;

  const std::vector<std::unique_ptr<ICharacterPlugin>>& GetCharacterPlugins() const { return m_Characters; }
  const std::vector<std::unique_ptr<IAssetPlugin>>& GetAssetPlugins() const { return m_Assets; }

 protected:
  // Appends the plug-in of T to its list; one that can't be allocated is skipped after an assertion
  // trace.
  template <class T>
  void AddAsset() {
    Add(static_cast<IAssetPlugin*>(new (std::nothrow) AssetPlugin<T>()));
  }
  template <class T>
  void AddCharacter(const char16_t* extensions) {
    Add(static_cast<ICharacterPlugin*>(new (std::nothrow) CharacterPlugin<T>(extensions)));
  }

 private:
  void Add(IAssetPlugin* plugin);
  void Add(ICharacterPlugin* plugin);

  std::vector<std::unique_ptr<ICharacterPlugin>> m_Characters;
  std::vector<std::unique_ptr<IAssetPlugin>> m_Assets;
};

}  // namespace tessel7
