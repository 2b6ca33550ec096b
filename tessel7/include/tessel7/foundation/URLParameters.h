// URLParameters.h - the query parameters of an address.
// An ordered map from name to value, both BString, kept in ordinal name order; its text form is the
// query that follows an address ("?a=1&b=2").
#pragma once

#include <map>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"

namespace ostrim {

class TESSEL7_API URLParameters {
 public:
  using Map = std::map<Bstrlib::BString, Bstrlib::BString>;

  // Inserts the pair, or replaces the value of a name already present.
  void AddParameter(const Bstrlib::BString& name, const Bstrlib::BString& value);
  // The value of the name, or the empty string when it is absent.
  Bstrlib::BString GetParameter(const Bstrlib::BString& name) const;
  // "" for an empty map, else "?" and name "=" value for every pair in name order, joined by "&".
  Bstrlib::BString ToString() const;
  void Clear();
  // Adds every pair of the other map whose name is not present yet; present names keep their values.
  void AppendParameters(const URLParameters& other);

  const Map& Entries() const { return m_map; }

 private:
  Map m_map;
};

}  // namespace ostrim
