// URL.h - file paths and addresses with a protocol and query parameters.
// A URL holds its text as given and parses it into type, custom protocol, body and parameters only
// when an operation needs them; parsing rewrites the text to the body. GetText and SetText never
// parse, so the text reads differently before and after the first parse. On top of that the class
// offers the path arithmetic of library loading: popping and pushing leading folders, appending
// components, taking the file name, making a relative address absolute and relating two addresses.
// Failures throw std::runtime_error with fixed English messages.
#pragma once

#include <memory>

#include "tessel7/foundation/BString.h"
#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/URLParameters.h"

namespace ostrim {

enum class URLType : int { Empty = 0, Relative = 1, File = 2, Http = 3, Https = 4, Custom = 5 };

// The parts that URL::ToString leaves out (a set of bits).
enum class URLParts : int { None = 0, ProtocolPrefix = 1, Parameters = 2, All = 3 };

// How one address stands to another (URL::GetRelationship). Two addresses of the same file give
// URL::kSameFile, which has no name here.
enum class URLRelationships : int { RedheadedStepChild = 0, Peer = 2, Ancestor = 3, Descendant = 4 };

class TESSEL7_API URL {
 public:
  static constexpr int kSameFile = 1;

  URL();
  explicit URL(const Bstrlib::BString& text);
  // The type is kept as the hint that parsing starts from.
  URL(const Bstrlib::BString& text, URLType type);
  URL(const URL& other) = default;
  URL& operator=(const URL& other) = default;
  virtual ~URL();

  // Replaces the URL the pointer holds with a new copy of `source`, of the same class.
  static void Clone(std::unique_ptr<URL>& target, const URL& source);

  // The text as held (no parsing); a web address answers with its path.
  virtual Bstrlib::BString GetText();
  // Replaces the text; the parsed state and the type stay.
  virtual void SetText(const Bstrlib::BString& text);
  // The address between the protocol prefix and the query.
  virtual Bstrlib::BString GetBody();
  // Empty also empties the text and the parameters.
  virtual void SetType(URLType type);
  virtual void Parse(Bstrlib::BString text, URLType hint);
  virtual void EnsureParsed();
  virtual bool NeedsParse() const;

  URLType GetURLType();  // parses first while the type is Empty
  Bstrlib::BString GetCustomProtocolName();
  URLParameters& GetParametersForSWIG();  // parses first

  // The whole address without the parts named.
  Bstrlib::BString ToString(URLParts omit);

  // Removes the first folder of the path and returns it: the whole text when it holds no separator
  // and no '.' (the URL becomes Empty), or "" when only a file name is left (nothing changes).
  Bstrlib::BString PopRootDirectory();
  void PushRootDirectory(Bstrlib::BString directory);
  // Adds '\' and the component, after dropping trailing separators ("x" alone on an empty URL).
  void AppendToPath(const Bstrlib::BString& component);
  // The part of the text behind its last separator (the query cut off); false when that is empty,
  // and `name` is untouched when the text is.
  bool GetFileName(Bstrlib::BString& name);
  // Cuts the text before its last separator (to "" when it has none); false for an empty text.
  bool StripLastComponent();

  // The absolute address of `relative` taken against the file `absolute`; throws when `relative`
  // is not relative or `absolute` is.
  static URL MakeAbsolute(const URL& absolute, const URL& relative);
  // What is left of `a` below the folders it shares with `b`; throws when that is nothing.
  static URL MakeRelative(const URL& a, const URL& b);
  // A URLRelationships value, or kSameFile.
  static int GetRelationship(const URL& a, const URL& b);
  // The engine library's own file, "\windows\libtessel7.so"; process-wide, made on first use.
  static URL& GetCurrentModuleUrl();

  // When `text` holds `separator`: `before` = the text up to its first occurrence and `after` = the
  // rest behind it, and true. Otherwise false and both stay untouched. The outputs may be `text`.
  static bool SplitAt(const Bstrlib::BString& text, char16_t separator, Bstrlib::BString& before,
                      Bstrlib::BString& after);

 protected:
  bool m_parsed;
  URLParameters m_parameters;
  Bstrlib::BString m_customProtocol;  // for Custom: the text before the body, "://" included
  URLType m_type;
  Bstrlib::BString m_text;            // the whole address until parsed, then the body

 private:
  // A copy that keeps the whole address: a web address becomes a plain URL of its full text.
  static URL AddressCopy(const URL& url);
  // Relates copies of two addresses; `relative` receives what MakeRelative returns.
  static int Relate(const URL& a, const URL& b, URL& relative);
};

}  // namespace ostrim
