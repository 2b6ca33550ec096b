// LuaStatePool.cpp - making, pooling and closing prepared script states.
#include "tessel7/script/LuaStatePool.h"

#include "LuaBind.h"
#include "luart/state.h"
#include "tessel7/foundation/Debug.h"
#include "tessel7/script/LuaContext.h"
#include "tessel7/script/LuaError.h"

namespace {

LuaStatePool* g_pool = nullptr;

int SetGlobals(lua_State* L) {
  LuaBind::SetGlobals(static_cast<LuaContext*>(lua_touserdata(L, 1)));
  return 0;
}

}  // namespace

LuaStatePool* LuaStatePool::Instance() {
  if (!g_pool) g_pool = new LuaStatePool();
  return g_pool;
}

void LuaStatePool::Destroy() {
  LuaStatePool* pool = g_pool;
  g_pool = nullptr;
  delete pool;
}

lua_State* LuaStatePool::CreateState() {
  lua_State* L = luart::NewState();  // base, package, string, math and table, each opened protected
  if (!L) {
    Debug::AssertFailure(u"0", u".\\src\\luastatepool.cpp", 102);
    return nullptr;
  }
  // Without memory for its context the state goes again, as no one holds it yet.
  LuaContext* context = nullptr;
  try {
    context = new LuaContext(L);
  } catch (...) {
    lua_close(L);
    throw;
  }
  context->errorHandler = LuaError;
  lua_setawesomedata(L, context);
  luart::SetMessageHandler(L, LuaError);  // the errors of the scripts' finalisers
  if (lua_cpcall(L, SetGlobals, context) != 0) {
    Debug::AssertFailure(u"0", u".\\src\\luastatepool.cpp", 102);
    CloseState(L);
    return nullptr;
  }
  return L;
}

void LuaStatePool::CloseState(lua_State* L) {
  if (!L) return;
  // Collectors run while the state closes; script slots they reach find no context and stay quiet.
  LuaContext* context = LuaContext::Of(L);
  lua_setawesomedata(L, nullptr);
  lua_close(L);
  delete context;
}

lua_State* LuaStatePool::Take() {
  if (m_states.empty()) return CreateState();
  lua_State* L = m_states.front();
  m_states.pop_front();
  return L;
}

void LuaStatePool::Add(lua_State* L) {
  if (!L) return;
  try {
    m_states.push_back(L);
  } catch (...) {
    CloseState(L);  // the pool took it: it goes, not leaks
    throw;
  }
}

LuaStatePool::~LuaStatePool() {
  for (lua_State* L : m_states) CloseState(L);
}
