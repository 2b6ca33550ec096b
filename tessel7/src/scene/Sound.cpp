// Sound.cpp - playing a sound node's file through the platform's sound service.
#include "tessel7/scene/Sound.h"

#include "tessel7/foundation/NameHash.h"

namespace tessel7 {

SwigTypeInfo* Sound::s_pvSwigType = nullptr;

Sound::Sound() : m_Volume(ostrim::fixed::FromInt(100)), m_Balance(ostrim::fixed()) {
  SetTypeName(u"Sound");
  AddTypeTag(*this, u"Sound");
  GetPropertyList().Add(u"Sound File", &m_SoundFile);
  GetPropertyList().Add(u"Volume", &m_Volume);
  GetPropertyList().Add(u"Balance", &m_Balance);
}

Sound::~Sound() {
  // Unloading is this class's own: it must run before the node part is all that is left.
  UnloadBeforeDestruction();
}

ostrim::SwigScriptObject Sound::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

void Sound::PlayFile(const Bstrlib::BString& path) {
  if (path.length() == 0 || !GetVisible()) return;
  CloseSound();
  m_hSound = platform::sound::Open(std::u16string_view(path.CStr(), path.length()));
  if (m_hSound != nullptr) platform::sound::PlayAsync(m_hSound, 0);
}

void Sound::CloseSound() {
  if (m_hSound == nullptr) return;
  platform::sound::Close(m_hSound);
  m_hSound = nullptr;
}

void Sound::OnLoad() {
  Node::OnLoad();
  PlayFile(m_SoundFile.Get());
  m_SoundFile.changed.ConnectMember(this, &Sound::PlayFile);
}

void Sound::OnUnload() {
  m_SoundFile.changed.DisconnectMember(this, &Sound::PlayFile);
  // Closing stops this node's sound; other nodes' sounds play on.
  CloseSound();
  Node::OnUnload();
}

bool Sound::Play() { return m_hSound != nullptr && platform::sound::PlayAsync(m_hSound, 0); }

bool Sound::Stop() { return m_hSound != nullptr && platform::sound::Stop(platform::sound::kScopeProcess); }

}  // namespace tessel7
