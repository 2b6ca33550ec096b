// URL.cpp - parsing of addresses, their text forms and the path arithmetic of library loading.
#include "tessel7/foundation/URL.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tessel7/foundation/WebURL.h"

using Bstrlib::BString;

namespace ostrim {
namespace {

// Splits an address into type, path text and query parameters, and joins, shortens and compares
// paths. A URL keeps its raw text until EnsureParsed hands it once to Parse, which turns the
// scheme into the type, moves the query into the parameters and leaves the path in m_text.
// ToString, AppendToPath and PopRootDirectory parse first, while GetFileName, StripLastComponent
// and PushRootDirectory take the text as it stands, parsed or not. MakeAbsolute and Relate work on
// plain copies from AddressCopy, in which a web server is simply the first part of the path.
bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

int FindCaseless(const BString& text, const char16_t* pattern) {
  const BString wanted(pattern);
  text.CStr();  // gives a null string its empty record
  wanted.CStr();
  return Bstrlib::tagbstring_findCaseless(text.record(), 0, wanted.record());
}

int FindLastSeparator(const BString& text) {
  for (int i = text.length() - 1; i >= 0; --i) {
    if (IsSeparator(text.charAt(i))) return i;
  }
  return -1;
}

// The text up to its first '?'.
BString WithoutQuery(const BString& text) {
  const int query = text.findChar(u'?', 0);
  return query < 0 ? text : text.substring(0, query);
}

bool Has(URLParts set, URLParts part) { return (static_cast<int>(set) & static_cast<int>(part)) != 0; }

}  // namespace

URL::URL() : m_parsed(false), m_type(URLType::Empty) {}

URL::URL(const BString& text) : m_parsed(false), m_type(URLType::Empty), m_text(text) {}

URL::URL(const BString& text, URLType type) : m_parsed(false), m_type(type), m_text(text) {}

URL::~URL() = default;

void URL::Clone(std::unique_ptr<URL>& target, const URL& source) {
  // The copy is made before the old URL goes, so `source` may be the URL the pointer holds.
  const auto* web = dynamic_cast<const WebURL*>(&source);
  // The copy follows the object's real type: copying a WebURL as a plain URL would lose its
  // server, login and port.
  target.reset(web != nullptr ? new WebURL(*web) : new URL(source));
}

BString URL::GetText() { return m_text; }

// Leaves m_parsed alone, so text set after a parse counts as a finished path and is not split
// again.
void URL::SetText(const BString& text) { m_text = text; }

BString URL::GetBody() { return m_text; }

void URL::SetType(URLType type) {
  if (type == URLType::Empty) {
    m_text = BString();
    m_parameters.Clear();
  }
  m_type = type;
}

void URL::Parse(BString text, URLType hint) {
  if (text.length() == 0) {
    SetType(URLType::Empty);
    return;
  }
  m_customProtocol = BString();
  int body = 0;
  // A type known beforehand is kept, and the text only loses what stands up to "://"; Relative
  // text stays whole.
  if (hint != URLType::Empty) {
    m_type = hint;
    if (hint != URLType::Relative) {
      const int marker = FindCaseless(text, u"://");
      body = marker < 0 ? 0 : marker + 3;
    }
  } else {
    struct Scheme {
      const char16_t* prefix;
      int length;
      URLType type;
    };
    static constexpr Scheme kSchemes[] = {
        {u"file://", 7, URLType::File}, {u"http://", 7, URLType::Http}, {u"https://", 8, URLType::Https}};
    bool known = false;
    for (const Scheme& scheme : kSchemes) {
      const int at = FindCaseless(text, scheme.prefix);
      if (at >= 0) {
        m_type = scheme.type;
        body = at + scheme.length;
        known = true;
        break;
      }
    }
    if (!known && text.findFirstSeparator() != 0) {
      const int marker = FindCaseless(text, u"://");
      m_type = marker < 0 ? URLType::Relative : URLType::Custom;
      body = marker < 0 ? 0 : marker + 3;
    } else if (!known) {
      m_type = URLType::File;
    }
  }
  if (m_type == URLType::Custom) m_customProtocol = text.substring(0, body);

  const BString rest = text.substringFrom(body);
  const int query = rest.findChar(u'?', 0);
  if (query < 0) {
    m_text = rest;
    return;
  }
  std::vector<BString> pieces;
  Bstrlib::SplitOnAmpersand(rest.substringFrom(query + 1), pieces);
  for (const BString& piece : pieces) {
    // A piece without '=' is dropped. When a name comes twice the later value stays, as
    // AddParameter overwrites.
    const int equals = piece.findChar(u'=', 0);
    if (equals >= 0) m_parameters.AddParameter(piece.substring(0, equals), piece.substringFrom(equals + 1));
  }
  m_text = rest.substring(0, query);
}

void URL::EnsureParsed() {
  if (!NeedsParse()) return;
  // Parsing must happen once: m_text has lost its scheme and query afterwards, and a second WebURL
  // parse would take the first directory for the server.
  m_parsed = true;
  Parse(m_text, m_type);
}

// Empty text is not marked as parsed, so an address filled later through SetText still gets split.
bool URL::NeedsParse() const { return !m_parsed && m_text.length() != 0; }

URLType URL::GetURLType() {
  if (m_type == URLType::Empty) EnsureParsed();
  return m_type;
}

BString URL::GetCustomProtocolName() {
  EnsureParsed();
  return m_customProtocol;
}

URLParameters& URL::GetParametersForSWIG() {
  EnsureParsed();
  return m_parameters;
}

BString URL::ToString(URLParts omit) {
  EnsureParsed();
  BString result;
  if (!Has(omit, URLParts::ProtocolPrefix)) {
    if (m_type == URLType::Http) result += u"http://";
    if (m_type == URLType::Https) result += u"https://";
    if (m_type == URLType::Custom) result += m_customProtocol;
  }
  result += GetBody();
  if (!Has(omit, URLParts::Parameters)) result += m_parameters.ToString();
  return result;
}

// The path operations work on the held text, which is the path for a plain URL and a web address
// alike (a web address's GetText adds a leading '/' and the query).

BString URL::PopRootDirectory() {
  EnsureParsed();
  BString text = m_text;
  text.trimLeftChars(u"\\");
  text.trimLeftChars(u"/");
  const int separator = text.findFirstSeparator();
  if (separator >= 0) {
    const BString root = text.substring(0, separator);
    m_text = text.substringFrom(separator + 1);
    SetType(URLType::Relative);
    return root;
  }
  // A last component without a '.' counts as a directory: it is returned and the URL becomes
  // Empty. One with a '.' counts as a file and stays in m_text.
  if (text.findChar(u'.', 0) < 0) {
    SetType(URLType::Empty);
    return text;
  }
  return BString();
}

void URL::PushRootDirectory(BString directory) {
  if (directory.length() == 0) return;
  if (!IsSeparator(directory.charAt(directory.length() - 1))) directory += u'/';
  BString text = m_text;
  // A leading separator stays in front: pushing "a" onto "/b" gives "/a/b".
  text.insert(IsSeparator(text.charAt(0)) ? 1 : 0, directory);
  SetText(text);
}

void URL::AppendToPath(const BString& component) {
  // Parsing first takes the query off the text; otherwise the component would land behind it.
  EnsureParsed();
  m_text.trimRightChars(u"\\/");
  if (m_text.length() != 0) m_text += u'\\';
  m_text += component;
}

bool URL::GetFileName(BString& name) {
  // Unparsed text may still carry its query, and a '/' inside that must not pass for a path
  // separator.
  const BString path = WithoutQuery(m_text);
  if (path.length() == 0) return false;
  // With no separator the index is -1, and adding 1 takes the whole path as the name.
  name = path.substringFrom(FindLastSeparator(path) + 1);
  return name.length() != 0;
}

bool URL::StripLastComponent() {
  const BString path = WithoutQuery(m_text);
  if (path.length() == 0) return false;
  const int separator = FindLastSeparator(path);
  m_text = separator < 0 ? BString() : path.substring(0, separator);
  return true;
}

// Flattens a web address into a plain URL whose path begins with login, server and port, so that
// the path operations cover them too. The work is done on a WebURL copy because ToString parses,
// which changes the object.
URL URL::AddressCopy(const URL& url) {
  const auto* web = dynamic_cast<const WebURL*>(&url);
  if (web == nullptr) return url;
  WebURL copy(*web);
  const URLType type = copy.GetURLType();
  return URL(copy.ToString(URLParts::None), type);
}

URL URL::MakeAbsolute(const URL& absolute, const URL& relative) {
  URL result = AddressCopy(absolute);
  URL tail = AddressCopy(relative);
  if (tail.GetURLType() != URLType::Relative)
    throw std::runtime_error("URL::MakeAbsolute was passed an absolute URL as the 'relative' parameter.");
  if (result.GetURLType() == URLType::Relative)
    throw std::runtime_error("URL::MakeAbsolute was passed a relative URL as the 'absolute' parameter.");
  result.StripLastComponent();
  result.AppendToPath(tail.ToString(URLParts::Parameters));
  result.EnsureParsed();
  tail.EnsureParsed();
  result.m_parameters.AppendParameters(tail.m_parameters);
  return result;
}

// Pops equal leading directories off both copies, then judges by which side ran out first. For
// "x/z/w.txt" against "x/y.txt" the result is Ancestor with `relative` set to "z/w.txt"; swapped,
// it is Descendant with "y.txt".
int URL::Relate(const URL& first, const URL& second, URL& relative) {
  URL a = AddressCopy(first);
  URL b = AddressCopy(second);
  a.EnsureParsed();
  b.EnsureParsed();
  BString rootA = a.PopRootDirectory();
  BString rootB = b.PopRootDirectory();
  while (rootA.length() != 0 && rootB.length() != 0 && rootA == rootB) {
    rootA = a.PopRootDirectory();
    rootB = b.PopRootDirectory();
  }
  // Both inputs are copied by now, so `relative` may be one of them. It stays Empty for the same
  // file, peers and unrelated paths, which MakeRelative reports by throwing.
  relative = URL();
  if (rootA.length() == 0 && rootB.length() == 0) {
    if (a.m_type == b.m_type) {
      BString nameA, nameB;
      const bool hasA = a.GetFileName(nameA);
      const bool hasB = b.GetFileName(nameB);
      const bool same = hasA == hasB && (!hasA || nameA == nameB);
      return same ? kSameFile : static_cast<int>(URLRelationships::Peer);
    }
    relative = a;
    return static_cast<int>(a.m_type == URLType::Empty ? URLRelationships::Descendant : URLRelationships::Ancestor);
  }
  if (rootA.length() == 0) {
    relative = a;
    return static_cast<int>(URLRelationships::Descendant);
  }
  if (rootB.length() == 0) {
    // The loop has already popped this differing directory, so it goes back in front of the
    // remaining path.
    a.PushRootDirectory(rootA);
    relative = a;
    return static_cast<int>(URLRelationships::Ancestor);
  }
  // Peers if nothing but a file name is left below the two differing directories.
  const bool peers = a.PopRootDirectory().length() == 0 && b.PopRootDirectory().length() == 0;
  return static_cast<int>(peers ? URLRelationships::Peer : URLRelationships::RedheadedStepChild);
}

URL URL::MakeRelative(const URL& a, const URL& b) {
  URL relative;
  Relate(a, b, relative);
  if (relative.GetURLType() == URLType::Empty)
    throw std::runtime_error("URL::MakeRelative was passed two urls that could not be made relative");
  return relative;
}

int URL::GetRelationship(const URL& a, const URL& b) {
  URL relative;
  return Relate(a, b, relative);
}

URL& URL::GetCurrentModuleUrl() {
  static URL module;
  // The one static object is filled on the first call and handed out by reference, so a change
  // made by a caller is seen by later ones. After a failed lookup the type is still Empty and the
  // next call tries again.
  if (module.m_type != URLType::Empty) return module;
  module.EnsureParsed();
  if (module.m_type == URLType::Empty) {
    const std::u16string path = platform::files::ModulePath(reinterpret_cast<const void*>(&URL::GetCurrentModuleUrl));
    if (path.empty()) throw std::runtime_error("URL::GetCurrentModuleUrl failed on GetModuleFileName");
    module.m_parsed = true;
    module.Parse(BString(path.data(), static_cast<int>(path.size())), URLType::Empty);
  }
  return module;
}

// Splits at the first separator and drops it. Without one both outputs stay untouched, which
// WebURL::Parse relies on for a server without login or port.
bool URL::SplitAt(const BString& text, char16_t separator, BString& before, BString& after) {
  const int at = text.findChar(separator, 0);
  if (at < 0) return false;
  const BString source(text);  // `before` or `after` may be `text` itself
  before = source.substring(0, at);
  after = source.substringFrom(at + 1);
  return true;
}

}  // namespace ostrim
