// INamespace.h - the name index in which scene objects register their instance names.
// A movie clip makes one for its subtree when its context has none, and hands it down through
// ObjectContext copies, which hold it: each copy counts once, and the release of the last deletes
// it. Scene objects register their instance name when attached and unregister it when detached;
// scripts and the named focus neighbours find objects by name. A name already registered is
// refused (the first registration wins), and only the object registered under a name can
// unregister it. UI thread only: the count is not atomic.
#pragma once

#include <cstdint>

#include "tessel7/foundation/Export.h"
#include "tessel7/script/SwigScriptObject.h"

class StringProperty;
struct SwigTypeInfo;

namespace tessel7 {

class Asset;

class TESSEL7_API INamespace {
 public:
  virtual ~INamespace() = default;
  INamespace(const INamespace&) = delete;
  INamespace& operator=(const INamespace&) = delete;

  // False for a null name or object, or when the name is registered already.
  virtual bool RegisterName(const char16_t* name, Asset* object) = 0;
  // True when the name was registered for this very object and is now gone.
  virtual bool UnregisterName(const char16_t* name, Asset* object) = 0;
  // By name hash: the first object registered under a name of that hash.
  virtual bool FindObject(uint32_t hash, Asset** out) = 0;
  // By name: `length` units of `characters` (0: none).
  virtual bool FindObject(const char16_t* characters, int length, Asset** out) = 0;
  // By the current text of the property.
  virtual bool FindObject(const StringProperty& name, Asset** out) = 0;
  // By a terminated name.
  virtual bool FindObject(const char16_t* name, Asset** out) = 0;
  // The found object's script object, or the empty one. A length of 0 reads up to the terminator.
  virtual ostrim::SwigScriptObject FindName(const char16_t* characters, int length) = 0;
  virtual ostrim::SwigScriptObject FindName(uint32_t hash) = 0;

  uint32_t ReferenceCount() const { return m_References; }

  friend void intrusive_ptr_add_ref(INamespace* space) { ++space->m_References; }
  friend void intrusive_ptr_release(INamespace* space) {
    if (--space->m_References == 0) delete space;
  }

  // The script class record, set when the script module registers its classes.
  static SwigTypeInfo* s_pvSwigType;

 protected:
  INamespace() = default;

 private:
  uint32_t m_References = 0;
};

}  // namespace tessel7
