// bind_url.cpp - the script classes of addresses: "URL", "WebURL", "URLParameters", the
// enumerations of their types, parts and relationships, and the module functions on URLs.
// An engine error of a URL operation (a relative address where an absolute one is needed...)
// reaches the script as a script error with its text. A URL's parameter map lives inside its URL:
// the script object of the map keeps its URL alive.
#include "tessel7/bindings/SwigBinding.h"
#include "tessel7/foundation/URL.h"
#include "tessel7/foundation/URLParameters.h"
#include "tessel7/foundation/WebURL.h"
#include "Tessel7Module.h"

namespace {

using namespace ostrim::swig;
using Bstrlib::BString;
using ostrim::URL;
using ostrim::URLParameters;
using ostrim::URLParts;
using ostrim::URLRelationships;
using ostrim::URLType;
using ostrim::WebURL;

BString WholeText(URL& url) { return url.ToString(URLParts::None); }

const bool kRegistered = [] {
  SwigModuleTable& module = Tessel7Module();
  module.Add(ClassTable<URLParameters>(u"URLParameters", u"_p_ostrim__URLParameters", u"ostrim::URLParameters *")
                 .Methods({
                     Method<&URLParameters::Clear>(u"Clear"),
                     Method<&URLParameters::AppendParameters>(u"AppendParameters"),
                     Method<&URLParameters::AddParameter>(u"AddParameter"),
                     Method<&URLParameters::GetParameter>(u"GetParameter"),
                     Method<&URLParameters::ToString>(u"ToString"),
                 }));
  module.Add(ClassTable<URL>(u"URL", u"_p_ostrim__URL", u"ostrim::URL *")
                 .Constructors<Constructor<URL, const BString&>, Constructor<URL, const BString&, URLType>>()
                 .Methods({
                     Method<&URL::GetURLType>(u"GetURLType"),
                     Method<&URL::PopRootDirectory>(u"PopRootDirectory"),
                     Method<&URL::PushRootDirectory>(u"PushRootDirectory"),
                     Method<&URL::AppendToPath>(u"AppendToPath"),
                     Overloaded<Call<&WholeText>, Call<&URL::ToString>>(u"ToString"),
                     Method<&URL::GetCustomProtocolName>(u"GetCustomProtocolName"),
                     Method<&URL::GetParametersForSWIG, Ret<word::Dependent>>(u"GetParametersForSWIG"),
                 })
                 .Attributes({
                     Attribute<&URL::GetCustomProtocolName>(u"CustomProtocolName"),
                     Attribute<&URL::GetParametersForSWIG, nullptr, Ret<word::Dependent>>(u"Parameters"),
                 }));
  module.Add(ClassTable<WebURL>(u"WebURL", u"_p_ostrim__WebURL", u"ostrim::WebURL *")
                 .Bases<URL>()
                 .Constructors<Constructor<WebURL>, Constructor<WebURL, const BString&>>()
                 .Methods({
                     Method<&WebURL::GetServer>(u"GetServer"),
                     Method<&WebURL::GetUsername>(u"GetUsername"),
                     Method<&WebURL::GetPassword>(u"GetPassword"),
                     Method<&WebURL::GetPath>(u"GetPath"),
                     Method<&WebURL::GetPort>(u"GetPort"),
                 }));
  module.Add(Enumeration<URLType>(u"URLType", u"_p_ostrim__URLType", u"ostrim::URLType *"));
  module.Add(Enumeration<URLParts>(u"URLParts", u"_p_ostrim__URLParts", u"ostrim::URLParts *"));
  module.Add(Enumeration<URLRelationships>(u"URLRelationships", u"_p_ostrim__URLRelationships",
                                           u"ostrim::URLRelationships *"));
  module.AddFunctions({
      Function<&URL::GetCurrentModuleUrl>(u"URL_GetCurrentModuleUrl"),
      Function<&URL::MakeAbsolute>(u"URL_MakeAbsolute"),
      Function<&URL::GetRelationship>(u"URL_GetRelationship"),
      Function<&URL::MakeRelative>(u"URL_MakeRelative"),
  });
  return true;
}();

}  // namespace
