// MovieClip.cpp - a clip's name index, frame and display list.
#include "tessel7/MovieClip.h"

#include "tessel7/AssetList.h"
#include "tessel7/LUAObjectNamespace.h"
#include "tessel7/LibraryManager.h"
#include "tessel7/Movie.h"
#include "tessel7/Node.h"

namespace tessel7 {

SwigTypeInfo* MovieClip::s_pvSwigType = nullptr;

MovieClip::MovieClip() {
  SetTypeName(u"MovieClip");
  AddTypeTag(*this, u"MovieClip");
  RegisterAssetList(u"Node", std::make_shared<AssetList<Node>>(&m_Children));
}

MovieClip::~MovieClip() {
  DetachBeforeDestruction();
  std::vector<Node*> children;
  children.swap(m_Children);
  for (Node* child : children) delete child;
}

bool MovieClip::OnAttached(ObjectContext context) {
  if (!context.m_pNamespace) context.m_pNamespace = new LUAObjectNamespace(context.m_pState);
  context.m_pMovieClip = this;
  return SceneGraphObject::OnAttached(context);
}

void MovieClip::Update(UpdateContext& context) {
  if (!IsUpdateEnabled()) return;
  m_DisplayList.clear();
  DisplayList* const previous = context.m_pDisplayList;
  context.m_pDisplayList = &m_DisplayList;
  if (!IsLoaded()) {
    OnLoad();
    SetLoaded(true);
  }
  GetPropertyList().Update(context, m_CurrentFrame);
  UpdateChildren(context);
  context.m_pDisplayList = previous;
}

void MovieClip::Render(RenderContext* context) {
  for (Node* node : m_DisplayList)
    if (node->GetEffectiveVisibility() && node->GetRenderOpacity() != ostrim::fixed()) node->Render(context);
}

Library* MovieClip::GetLibrary() {
  Movie* movie = GetMovie();
  if (movie == nullptr || movie->GetLibraryManager() == nullptr) return nullptr;
  return movie->GetLibraryManager()->GetLibrary(movie, false);
}

ostrim::SwigScriptObject MovieClip::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

}  // namespace tessel7
