// DisownedObjects.h - what the scripts of a fuzz case gave up with swig_disown, freed at the case's
// end. swig_disown makes an object the script made nobody's: unless the engine takes it afterwards
// (a generator or layout handed to a list view, an item handed out through an out-parameter), it
// would outlive the case and read as a leak. The fuzzer's swig_disown records each object the
// script owned when it was disowned, then disowns it; once the case's movie and script state have
// gone, every recorded object whose life has not ended is the script's leak and is deleted here.
// Objects of classes without a life are never taken by the engine (only generators, layouts and
// items are), so those are deleted whatever happened to them.
#pragma once

#include <vector>

#include "tessel7/foundation/Lifetime.h"

struct lua_State;

namespace scriptfuzz {

class DisownedObjects {
 public:
  DisownedObjects() = default;
  DisownedObjects(const DisownedObjects&) = delete;
  DisownedObjects& operator=(const DisownedObjects&) = delete;
  ~DisownedObjects() { Free(); }

  // Replaces the state's swig_disown with the recording one; the state must not outlive this.
  void Watch(lua_State* L);
  // Deletes what was disowned and still lives, the last disowned first; the records go.
  // Returns how many objects it deleted.
  int Free();

 private:
  struct Disowned {
    void (*destroy)(void*);  // the handle's deleter, else its class's destructor
    void* argument;          // what `destroy` takes: the deleter's context, else the object
    ostrim::LifeRef life;    // null for a class without a life
  };

  static int Disown(lua_State* L);

  std::vector<Disowned> m_disowned;
};

}  // namespace scriptfuzz
