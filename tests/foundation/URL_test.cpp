// Tests of URL, WebURL and URLParameters: parsing with and without a type hint, text forms and their
// round trips, the path arithmetic, relating and combining addresses with their failures, web
// address parts, and the engine's own module address.
#include "tessel7/foundation/URL.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tessel7/foundation/URLParameters.h"
#include "tessel7/foundation/WebURL.h"

using Bstrlib::BString;
using ostrim::URL;
using ostrim::URLParameters;
using ostrim::URLParts;
using ostrim::URLRelationships;
using ostrim::URLType;
using ostrim::WebURL;

namespace {

std::u16string Text(const BString& s) { return std::u16string(s.View()); }

BString B(const std::u16string& s) { return BString(s.data(), static_cast<int>(s.size())); }

int Rel(URLRelationships r) { return static_cast<int>(r); }

// Expects `call` to throw std::runtime_error with exactly `message`.
template <typename Call>
void ExpectRuntimeError(Call call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception, expected: " << message;
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), message);
  }
}

}  // namespace

TEST(URL, ParsesEveryFormAndRoundTripsThroughToString) {
  struct Case {
    std::u16string text;
    URLType hint, type;
    std::u16string body, customProtocol, query, whole;
  } cases[] = {
      // The scheme is found without regard to case; a query piece without '=' is dropped.
      {u"HTTP://srv/x?a=1&b", URLType::Empty, URLType::Http, u"srv/x", u"", u"?a=1", u"http://srv/x?a=1"},
      {u"https://srv/p?z=2&a=1", URLType::Empty, URLType::Https, u"srv/p", u"", u"?a=1&z=2", u"https://srv/p?a=1&z=2"},
      {u"c:\\abc", URLType::Empty, URLType::Relative, u"c:\\abc", u"", u"", u"c:\\abc"},
      {u"\\windows\\a.t7", URLType::Empty, URLType::File, u"\\windows\\a.t7", u"", u"", u"\\windows\\a.t7"},
      {u"/a/b", URLType::Empty, URLType::File, u"/a/b", u"", u"", u"/a/b"},
      {u"file:///x/y.t7", URLType::Empty, URLType::File, u"/x/y.t7", u"", u"", u"/x/y.t7"},
      {u"abc://x/y", URLType::Empty, URLType::Custom, u"x/y", u"abc://", u"", u"abc://x/y"},
      {u"sub\\x.t7?k=v&=e&n=", URLType::Empty, URLType::Relative, u"sub\\x.t7", u"", u"?=e&k=v&n=",
       u"sub\\x.t7?=e&k=v&n="},
      // A scheme anywhere in the text wins, and the text before it is dropped.
      {u"\\dir\\a.t7?next=http://x", URLType::Empty, URLType::Http, u"x", u"", u"", u"http://x"},
      {u"", URLType::Empty, URLType::Empty, u"", u"", u"", u""},
      // A hint decides the type; the body starts behind "://" when there is one.
      {u"x://a/b", URLType::Relative, URLType::Relative, u"x://a/b", u"", u"", u"x://a/b"},
      {u"srv/p", URLType::Http, URLType::Http, u"srv/p", u"", u"", u"http://srv/p"},
      {u"ftp://h/f?q=1", URLType::Custom, URLType::Custom, u"h/f", u"ftp://", u"?q=1", u"ftp://h/f?q=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    URL url(B(c.text), c.hint);
    EXPECT_EQ(url.GetURLType(), c.type);
    EXPECT_EQ(Text(url.ToString(URLParts::None)), c.whole);
    EXPECT_EQ(Text(url.GetText()), c.body);
    EXPECT_EQ(Text(url.GetCustomProtocolName()), c.customProtocol);
    EXPECT_EQ(Text(url.GetParametersForSWIG().ToString()), c.query);

    URL again(url.ToString(URLParts::None));
    EXPECT_EQ(Text(again.ToString(URLParts::None)), c.whole);
    if (c.type != URLType::Relative || c.hint == URLType::Empty) {
      EXPECT_EQ(again.GetURLType(), c.type);  // a hinted Relative text may read otherwise on its own
    }
  }
}

TEST(URL, ToStringLeavesOutTheNamedParts) {
  URL url(u"HTTP://srv/x?a=1");
  EXPECT_EQ(Text(url.ToString(URLParts::None)), u"http://srv/x?a=1");
  EXPECT_EQ(Text(url.ToString(URLParts::ProtocolPrefix)), u"srv/x?a=1");
  EXPECT_EQ(Text(url.ToString(URLParts::Parameters)), u"http://srv/x");
  EXPECT_EQ(Text(url.ToString(URLParts::All)), u"srv/x");
}

TEST(URL, ParsesOnlyWhenAPartIsNeeded) {
  URL url(u"http://srv/x?a=1");
  EXPECT_TRUE(url.NeedsParse());
  EXPECT_EQ(Text(url.GetText()), u"http://srv/x?a=1");
  EXPECT_EQ(Text(url.GetParametersForSWIG().GetParameter(u"a")), u"1");  // reading the parameters parses
  EXPECT_FALSE(url.NeedsParse());
  EXPECT_EQ(Text(url.GetText()), u"srv/x");
  // A new text is not parsed again: it is taken as the body.
  url.SetText(u"other/y?b=2");
  EXPECT_EQ(Text(url.ToString(URLParts::None)), u"http://other/y?b=2?a=1");
  // A preset type is read without parsing.
  URL preset(u"\\a\\b", URLType::Relative);
  EXPECT_EQ(preset.GetURLType(), URLType::Relative);
  EXPECT_TRUE(preset.NeedsParse());
}

TEST(URL, SetTypeEmptyClearsTextAndParameters) {
  URL url(u"\\a\\b.t7?k=v");
  url.EnsureParsed();
  url.SetType(URLType::Empty);
  EXPECT_EQ(Text(url.ToString(URLParts::None)), u"");
  EXPECT_TRUE(url.GetParametersForSWIG().Entries().empty());
}

TEST(URL, PopRootDirectory) {
  URL file(u"\\a\\b\\c.t7");
  EXPECT_EQ(Text(file.PopRootDirectory()), u"a");
  EXPECT_EQ(file.GetURLType(), URLType::Relative);
  EXPECT_EQ(Text(file.PopRootDirectory()), u"b");
  EXPECT_EQ(Text(file.PopRootDirectory()), u"");  // only a file name is left: nothing changes
  EXPECT_EQ(Text(file.GetText()), u"c.t7");

  URL folders(u"a\\b?k=v");
  EXPECT_EQ(Text(folders.PopRootDirectory()), u"a");
  EXPECT_EQ(Text(folders.PopRootDirectory()), u"b");
  EXPECT_EQ(folders.GetURLType(), URLType::Empty);
  EXPECT_EQ(Text(folders.ToString(URLParts::None)), u"");

  URL mixed(u"\\\\//x/y.t7");  // backslashes first, then slashes
  EXPECT_EQ(Text(mixed.PopRootDirectory()), u"x");
  EXPECT_EQ(Text(mixed.GetText()), u"y.t7");
}

TEST(URL, PushRootDirectoryAndAppendToPath) {
  struct Case {
    std::u16string text, directory, result;
  } pushes[] = {
      {u"b.t7", u"a", u"a/b.t7"},
      {u"\\b.t7", u"a", u"\\a/b.t7"},
      {u"/b.t7", u"a\\", u"/a\\b.t7"},
      {u"b.t7", u"", u"b.t7"},
      {u"", u"a", u"a/"},
  };
  for (const auto& c : pushes) {
    URL url(B(c.text));
    url.PushRootDirectory(B(c.directory));
    EXPECT_EQ(Text(url.GetText()), c.result) << std::string(c.text.begin(), c.text.end());
  }

  struct Append {
    std::u16string text, component, result;
  } appends[] = {
      {u"", u"x", u"x"},
      {u"\\a\\/", u"x", u"\\a\\x"},
      {u"\\", u"x", u"x"},
      {u"\\a?k=v", u"x.t7", u"\\a\\x.t7?k=v"},
  };
  for (const auto& c : appends) {
    URL url(B(c.text));
    url.AppendToPath(B(c.component));
    EXPECT_EQ(Text(url.ToString(URLParts::None)), c.result) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(URL, FileNameAndLastComponent) {
  struct Case {
    std::u16string text;
    bool hasName;
    std::u16string name;
    bool stripped;
    std::u16string rest;
  } cases[] = {
      {u"/x.t7", true, u"x.t7", true, u""},
      {u"dir\\", false, u"", true, u"dir"},
      {u"\\a\\b/c.t7?q=1", true, u"c.t7", true, u"\\a\\b"},
      {u"name", true, u"name", true, u""},
      {u"?q=1", false, u"untouched", false, u"?q=1"},
      {u"", false, u"untouched", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    URL url(B(c.text));
    BString name(u"untouched");
    EXPECT_EQ(url.GetFileName(name), c.hasName);
    EXPECT_EQ(Text(name), c.name);
    EXPECT_EQ(url.StripLastComponent(), c.stripped);
    EXPECT_EQ(Text(url.GetText()), c.rest);
  }
}

TEST(URL, RelationshipsAndRelativeAddresses) {
  struct Case {
    std::u16string a, b;
    int relationship;
    std::u16string relative;  // empty: MakeRelative throws
  } cases[] = {
      {u"\\a\\b.t7", u"\\a\\b.t7", URL::kSameFile, u""},
      {u"\\a\\b.t7", u"\\a\\c.t7", Rel(URLRelationships::Peer), u""},
      {u"\\a\\s\\b.t7", u"\\a\\c.t7", Rel(URLRelationships::Ancestor), u"s/b.t7"},
      {u"\\a\\c.t7", u"\\a\\s\\b.t7", Rel(URLRelationships::Descendant), u"c.t7"},
      {u"\\a\\x\\b.t7", u"\\a\\y\\z\\c.t7", Rel(URLRelationships::RedheadedStepChild), u""},
      {u"\\a\\x\\b.t7", u"\\a\\y\\c.t7", Rel(URLRelationships::Peer), u""},
      {u"\\a", u"\\a", URL::kSameFile, u""},
      // Different types once the common folders are gone: the first address is what is left.
      {u"a.t7", u"\\b.t7", Rel(URLRelationships::Ancestor), u"a.t7"},
      {u"", u"\\b.t7", Rel(URLRelationships::Descendant), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a.begin(), c.a.end()) + " | " + std::string(c.b.begin(), c.b.end()));
    const URL a(B(c.a));
    const URL b(B(c.b));
    EXPECT_EQ(URL::GetRelationship(a, b), c.relationship);
    if (c.relative.empty()) {
      ExpectRuntimeError([&] { URL::MakeRelative(a, b); },
                         "URL::MakeRelative was passed two urls that could not be made relative");
    } else {
      URL relative = URL::MakeRelative(a, b);
      EXPECT_EQ(Text(relative.ToString(URLParts::None)), c.relative);
    }
    EXPECT_EQ(Text(URL(a).GetText()), c.a);  // the arguments are not touched
  }
}

TEST(URL, MakeAbsolute) {
  URL result = URL::MakeAbsolute(URL(u"\\lib\\main.t7?k=mine"), URL(u"sub\\x.t7?k=v&j=w"));
  EXPECT_EQ(result.GetURLType(), URLType::File);
  EXPECT_EQ(Text(result.GetText()), u"\\lib\\sub\\x.t7");
  EXPECT_EQ(Text(result.GetParametersForSWIG().GetParameter(u"k")), u"mine");  // the base's own value wins
  EXPECT_EQ(Text(result.GetParametersForSWIG().GetParameter(u"j")), u"w");

  EXPECT_EQ(Text(URL::MakeAbsolute(URL(u"http://srv/d/page"), URL(u"x")).ToString(URLParts::None)), u"http://srv/d\\x");

  ExpectRuntimeError([] { URL::MakeAbsolute(URL(u"\\lib\\main.t7"), URL(u"\\other\\x.t7")); },
                     "URL::MakeAbsolute was passed an absolute URL as the 'relative' parameter.");
  ExpectRuntimeError([] { URL::MakeAbsolute(URL(u"lib\\main.t7"), URL(u"x.t7")); },
                     "URL::MakeAbsolute was passed a relative URL as the 'absolute' parameter.");
}

TEST(URL, CurrentModuleIsTheEngineLibrary) {
  URL& module = URL::GetCurrentModuleUrl();
  EXPECT_EQ(module.GetURLType(), URLType::File);
  EXPECT_EQ(Text(module.ToString(URLParts::None)), u"\\windows\\libtessel7.so");
  EXPECT_EQ(&URL::GetCurrentModuleUrl(), &module);
}

TEST(URL, SplitAt) {
  BString text(u"user:pw@srv");
  BString user;
  EXPECT_TRUE(URL::SplitAt(text, u'@', user, text));  // an output may be the input
  EXPECT_EQ(Text(user), u"user:pw");
  EXPECT_EQ(Text(text), u"srv");
  BString before(u"b"), after(u"a");
  EXPECT_FALSE(URL::SplitAt(text, u':', before, after));
  EXPECT_EQ(Text(before), u"b");
  EXPECT_EQ(Text(after), u"a");
}

TEST(URL, CloneKeepsTheClass) {
  std::unique_ptr<URL> held(new URL(u"\\old"));
  WebURL web(u"http://u:p@srv:81/d");
  URL::Clone(held, web);
  ASSERT_NE(dynamic_cast<WebURL*>(held.get()), nullptr);
  EXPECT_EQ(Text(held->ToString(URLParts::None)), u"http://u:p@srv:81/d");
  URL::Clone(held, *held);  // a URL may be cloned over itself
  EXPECT_EQ(Text(held->ToString(URLParts::None)), u"http://u:p@srv:81/d");
}

TEST(WebURL, Parts) {
  struct Case {
    std::u16string text, user, password, server;
    int port;
    std::u16string path, whole;
  } cases[] = {
      {u"http://usr:pwd@srv:8080/dir/page?q=1", u"usr", u"pwd", u"srv", 8080, u"/dir/page?q=1",
       u"http://usr:pwd@srv:8080/dir/page?q=1"},
      // No default port: none is written back.
      {u"https://srv/a", u"", u"", u"srv", 0, u"/a", u"https://srv/a"},
      {u"http://usr@srv", u"usr", u"", u"srv", 0, u"/", u"http://usr:@srv"},
      {u"http://srv:port/a", u"", u"", u"srv", 0, u"/a", u"http://srv/a"},
      {u"", u"", u"", u"", 0, u"/", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    WebURL url(B(c.text));
    EXPECT_EQ(Text(url.GetUsername()), c.user);
    EXPECT_EQ(Text(url.GetPassword()), c.password);
    EXPECT_EQ(Text(url.GetServer()), c.server);
    EXPECT_EQ(url.GetPort(), c.port);
    EXPECT_EQ(Text(url.GetPath()), c.path);
    EXPECT_EQ(Text(url.ToString(URLParts::None)), c.whole);
  }
}

TEST(WebURL, EmptyAndRelativeTypesClearTheirParts) {
  WebURL url(u"http://u:p@srv:81/d/e");
  url.EnsureParsed();
  url.SetType(URLType::Relative);
  EXPECT_EQ(Text(url.GetServer()), u"");
  EXPECT_EQ(Text(url.ToString(URLParts::None)), u"u:p@:81/d/e");
  url.SetType(URLType::Empty);
  EXPECT_EQ(url.GetPort(), 0);
  EXPECT_EQ(Text(url.ToString(URLParts::None)), u"");
}

// The path arithmetic works on the path: the query stays where it is and is not doubled.
TEST(WebURL, PathOperationsKeepTheQueryOutOfThePath) {
  WebURL url(u"http://srv/a/b/c.htm?q=1");
  EXPECT_EQ(Text(url.PopRootDirectory()), u"a");
  EXPECT_EQ(Text(url.GetPath()), u"/b/c.htm?q=1");
  url.PushRootDirectory(u"x");
  EXPECT_EQ(Text(url.GetPath()), u"/x/b/c.htm?q=1");
  EXPECT_TRUE(url.StripLastComponent());
  EXPECT_EQ(Text(url.GetPath()), u"/x/b?q=1");
}

// Relating and combining treat a web address as its whole address, server included.
TEST(WebURL, TakesPartInRelationsWithItsServer) {
  WebURL base(u"http://srv/d/page.htm");
  EXPECT_EQ(Text(base.GetServer()), u"srv");  // parsed: the held text is the path alone
  EXPECT_EQ(Text(URL::MakeAbsolute(base, URL(u"x.htm")).ToString(URLParts::None)), u"http://srv/d\\x.htm");
  WebURL elsewhere(u"http://other/d/page.htm");
  elsewhere.EnsureParsed();
  EXPECT_EQ(URL::GetRelationship(base, elsewhere), Rel(URLRelationships::RedheadedStepChild));
  EXPECT_EQ(URL::GetRelationship(base, URL(u"http://srv/d/other.htm")), Rel(URLRelationships::Peer));
}

TEST(URLParameters, MapAndQueryText) {
  URLParameters parameters;
  EXPECT_EQ(Text(parameters.ToString()), u"");
  parameters.AddParameter(u"b", u"2");
  parameters.AddParameter(u"a", u"1");
  parameters.AddParameter(u"b", u"3");  // replaces
  EXPECT_EQ(Text(parameters.ToString()), u"?a=1&b=3");
  EXPECT_EQ(Text(parameters.GetParameter(u"missing")), u"");

  URLParameters other;
  other.AddParameter(u"a", u"9");
  other.AddParameter(u"B", u"4");  // ordinal order: upper case first
  parameters.AppendParameters(other);
  EXPECT_EQ(Text(parameters.ToString()), u"?B=4&a=1&b=3");
  parameters.AppendParameters(parameters);
  EXPECT_EQ(parameters.Entries().size(), 3u);
  parameters.Clear();
  EXPECT_EQ(Text(parameters.ToString()), u"");
}
