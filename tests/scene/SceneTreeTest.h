// SceneTreeTest.h - what the scene-tree tests share: a platform that makes nodes, clips and
// characters by type name, a movie with that platform and a path, a script state with the engine's
// module open (so scene objects have script objects and register their names), and readers of a
// tree written by the scene writer in either encoding.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/PooledState.h"
#include "support/SceneWriter.h"
#include "support/SeededRegistry.h"
#include "tessel7/bindings/luaopen_tessel7.h"
#include "tessel7/foundation/NameHash.h"
#include "tessel7/scene/BinaryDeserializer.h"
#include "tessel7/scene/ComponentClipCharacter.h"
#include "tessel7/scene/GLESTextureCharacter.h"
#include "tessel7/scene/Movie.h"
#include "tessel7/scene/MovieClip.h"
#include "tessel7/scene/Node.h"
#include "tessel7/scene/Platform.h"
#include "tessel7/scene/XmlDeserializer.h"

namespace t7test {

// Makes "Node", "MovieClip" and "SceneGraphObject" assets and both kinds of character; nothing else.
class StandInPlatform : public tessel7::Platform {
 public:
  bool RegisterPlugins() override { return true; }
  bool CreateStage(tessel7::Stage**) override { return false; }
  bool CreateAsset(const char16_t* type, tessel7::Asset** out) override {
    const std::u16string name(type);
    if (name == u"Node")
      *out = new tessel7::Node();
    else if (name == u"MovieClip")
      *out = new tessel7::MovieClip();
    else if (name == u"SceneGraphObject")
      *out = new tessel7::SceneGraphObject();
    else
      return false;
    return true;
  }
  bool CreateCharacter(const char16_t* type, boost::intrusive_ptr<tessel7::BaseCharacter>& out) override {
    const std::u16string name(type);
    if (name == u"ComponentClipCharacter")
      out = new tessel7::ComponentClipCharacter();
    else if (name == u"GLESTextureCharacter")
      out = new tessel7::GLESTextureCharacter();
    else
      return false;
    return true;
  }
  bool OpenScriptBindings(lua_State*) override { return true; }
};

// A movie with the stand-in platform, as loading would leave it.
class TreeMovie : public tessel7::Movie {
 public:
  explicit TreeMovie(const char16_t* path = u"\\scenes\\Main.t7") {
    m_pPlatform = new StandInPlatform();
    m_Path = path;
  }
  void SetLocaleCode(const char16_t* code) { m_Locale.Set(code); }
};

enum class Encoding { Binary, Xml };

inline const char* EncodingName(const ::testing::TestParamInfo<Encoding>& info) {
  return info.param == Encoding::Binary ? "Binary" : "Xml";
}

// The top-level element of the written tree, read back in the given encoding.
inline DeserializerNodePtr ReadTop(const SceneWriter& writer, Encoding encoding, const char16_t* name) {
  std::unique_ptr<IDeserializer> reader;
  std::string bytes;
  if (encoding == Encoding::Binary) {
    reader = std::make_unique<BinaryDeserializer>();
    bytes = writer.Binary();
  } else {
    reader = std::make_unique<XmlDeserializer>();
    bytes = writer.Xml();
  }
  DeserializerNodePtr top;
  if (!reader->LoadMemory(bytes.data(), static_cast<int>(bytes.size()))) return top;
  reader->GetChild(NameHash(name), top);
  return top;
}

// A "Property" element with a value.
inline SceneWriter::Element& Property(SceneWriter::Element& object, const char16_t* name) {
  return object.Add(u"Property").String(u"Name", name);
}

class SceneTreeTest : public ::testing::Test {
 protected:
  SceneTreeTest() { luaopen_tessel7(m_state); }

  // Attaches a clip as a scene is attached: with the movie and the test's script state.
  void AttachScene(tessel7::MovieClip& clip) {
    tessel7::ObjectContext context;
    context.m_pMovie = &m_movie;
    context.m_pState = m_state;
    ASSERT_TRUE(clip.OnAttached(context));
  }
  void Update(tessel7::MovieClip& clip) {
    m_update.BeginPass();
    clip.Update(m_update);
  }

  SeededRegistry m_registry;
  scripttest::PooledState m_state;
  TreeMovie m_movie;
  tessel7::UpdateContext m_update;
};

}  // namespace t7test
