// ComponentClip.cpp - attaching a component's clip with its own state, name index and language.
#include "tessel7/scene/ComponentClip.h"

#include "tessel7/scene/Movie.h"

namespace tessel7 {

// Attaches a clip whose content comes from a character that may belong to another movie. The smart
// and independentNamespace flags, fixed at construction, decide which parts of the surrounding
// context OnAttached passes on to MovieClip. The character's movie supplies the library and the
// script bindings, and MovieClip's own versions serve when there is no such movie.
SwigTypeInfo* ComponentClip::s_pvSwigType = nullptr;

ComponentClip::ComponentClip() {
  SetTypeName(u"ComponentClip");
  AddTypeTag(*this, u"ComponentClip");
}

ComponentClip::ComponentClip(ComponentClipCharacter* character, bool smart, bool independentNamespace)
    : ComponentClip() {
  m_pCharacter = character;
  m_bSmart = smart;
  m_bIndependentNamespace = independentNamespace;
}

ComponentClip::~ComponentClip() = default;

Movie* ComponentClip::GetOwnMovie() const { return m_pCharacter ? m_pCharacter->GetMovie() : nullptr; }

bool ComponentClip::OnAttached(ObjectContext context) {
  // The context is passed by value, so what is cleared here changes only what MovieClip receives,
  // not the caller's copy.
  if (m_bSmart) context.m_pState = nullptr;
  if (m_bSmart || m_bIndependentNamespace) context.m_pNamespace.reset();
  Movie* own = GetOwnMovie();
  // Locales are linked only between two different movies, so a movie's locale is never linked to
  // itself.
  if (context.m_pMovie != nullptr && own != nullptr && context.m_pMovie != own)
    context.m_pMovie->GetLocale()->Link(own->GetLocale());
  return MovieClip::OnAttached(context);
}

Asset* ComponentClip::Above() const { return m_pComponent != nullptr ? m_pComponent : MovieClip::Above(); }

bool ComponentClip::MayBeHeldBy(const Asset*) const { return m_pComponent == nullptr; }

Library* ComponentClip::GetLibrary() {
  Movie* own = GetOwnMovie();
  return own != nullptr ? own->GetLibrary() : MovieClip::GetLibrary();
}

ostrim::SwigScriptObject ComponentClip::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

void ComponentClip::ConnectExternalLuaBindings(ObjectContext& context) {
  Movie* own = GetOwnMovie();
  if (own == nullptr) {
    MovieClip::ConnectExternalLuaBindings(context);
    return;
  }
  own->OnConnectExternalLuaBindings.Fire(context.m_pState);
}

}  // namespace tessel7
