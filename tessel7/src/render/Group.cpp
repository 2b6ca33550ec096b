// Group.cpp - collecting a subtree into the group's own display list and drawing it from there;
// the process-wide lookup of the framebuffer-object entry points.
#include "tessel7/render/Group.h"

#include <EGL/egl.h>
#include <GLES/gl.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/egl.h"

namespace tessel7 {

namespace {

constexpr const char* kEntryPointNames[] = {
    "glBindFramebufferOES",     "glDeleteFramebuffersOES",  "glGenFramebuffersOES",
    "glFramebufferTexture2DOES", "glCheckFramebufferStatusOES", "glBindRenderbufferOES",
    "glDeleteRenderbuffersOES", "glGenRenderbuffersOES",    "glRenderbufferStorageOES",
    "glFramebufferRenderbufferOES"};

void* g_entryPoints[std::size(kEntryPointNames)] = {};

// Whether the blank-separated extension list names the extension (whole names only).
bool ListsExtension(std::string_view list, std::string_view name) {
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(' ', start);
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(start, end - start) == name) return true;
    start = end + 1;
  }
  return false;
}

// Whether the node is still below the group: scripts run between the update and the drawing may
// have detached or deleted it (a deleted node is freed only after the frame step).
bool Below(Node* node, const Asset* group) {
  for (const Asset* asset : node->GetParents())
    if (asset == group) return true;
  return false;
}

}  // namespace

SwigTypeInfo* Group::s_pvSwigType = nullptr;
bool Group::s_bProbed = false;

Group::Group() {
  SetTypeName(u"Group");
  AddTypeTag(*this, u"Group");
  ProbeFramebufferObjects();
}

Group::~Group() = default;

ostrim::SwigScriptObject Group::CreateScriptObject() { return {s_pvSwigType, this, 0}; }

void Group::ProbeFramebufferObjects() {
  if (s_bProbed || eglGetCurrentContext() == EGL_NO_CONTEXT) return;
  s_bProbed = true;
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions == nullptr || !ListsExtension(extensions, "GL_OES_framebuffer_object")) return;
  for (size_t i = 0; i < std::size(kEntryPointNames); ++i)
    g_entryPoints[i] = platform::egl::GetProcAddress(kEntryPointNames[i]);
}

bool Group::HasFramebufferObjects() {
  return std::all_of(std::begin(g_entryPoints), std::end(g_entryPoints), [](void* p) { return p != nullptr; });
}

void Group::ForgetFramebufferObjects() {
  s_bProbed = false;
  std::fill(std::begin(g_entryPoints), std::end(g_entryPoints), nullptr);
}

void Group::Update(UpdateContext& context) {
  m_GroupList.clear();
  m_bCollecting = m_bFBO;
  DisplayList* const enclosing = context.m_pDisplayList;
  m_pEnclosingList = enclosing;
  // Only a collecting group stands in the enclosing list.
  if (!m_bCollecting) context.m_pDisplayList = nullptr;
  Node::Update(context);
  context.m_pDisplayList = enclosing;
  m_pEnclosingList = nullptr;
}

void Group::UpdateChildren(UpdateContext& context) {
  DisplayList* const previous = context.m_pDisplayList;
  context.m_pDisplayList = m_bCollecting ? &m_GroupList : m_pEnclosingList;
  Node::UpdateChildren(context);
  context.m_pDisplayList = previous;
}

void Group::Render(RenderContext* context) {
  ProbeFramebufferObjects();
  DisplayList nodes;
  nodes.swap(m_GroupList);
  if (!GetEffectiveVisibility() || GetRenderOpacity() == ostrim::fixed()) return;
  // Each node by its own "Visible" and "Opacity": what its ancestors hide is left to its Render.
  for (Node* node : nodes)
    if (Below(node, this) && node->GetVisible() && node->GetOpacity().Get() != ostrim::fixed())
      node->Render(context);
}

}  // namespace tessel7
