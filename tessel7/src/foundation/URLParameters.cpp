// URLParameters.cpp - the query parameters of an address and their text form.
#include "tessel7/foundation/URLParameters.h"

using Bstrlib::BString;

namespace ostrim {

void URLParameters::AddParameter(const BString& name, const BString& value) { m_map[name] = value; }

BString URLParameters::GetParameter(const BString& name) const {
  const auto found = m_map.find(name);
  return found == m_map.end() ? BString() : found->second;
}

BString URLParameters::ToString() const {
  BString query;
  for (const auto& [name, value] : m_map) {
    query += query.length() == 0 ? u'?' : u'&';
    query += name;
    query += u'=';
    query += value;
  }
  return query;
}

void URLParameters::Clear() { m_map.clear(); }

void URLParameters::AppendParameters(const URLParameters& other) {
  if (&other != this) m_map.insert(other.m_map.begin(), other.m_map.end());  // insert keeps present names
}

}  // namespace ostrim
