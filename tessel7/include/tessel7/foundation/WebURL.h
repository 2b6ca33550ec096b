// WebURL.h - a web address: a URL with user name, password, server and port.
// After parsing, the held text is the path behind the server without its leading separator. The
// port is 0 until the address names one, and the text form leaves a port of 0 out. The password is
// kept and written back in clear: trace a web address only without it.
#pragma once

#include "tessel7/foundation/Export.h"
#include "tessel7/foundation/URL.h"

namespace ostrim {

class TESSEL7_API WebURL : public URL {
 public:
  WebURL();
  explicit WebURL(const Bstrlib::BString& text);
  ~WebURL() override;

  // The path: "/" + the held text + the query, after parsing.
  Bstrlib::BString GetText() override;
  // [user name ":" password "@"] server [":" port] ["/" path].
  Bstrlib::BString GetBody() override;
  // Relative drops the server; Empty clears every part.
  void SetType(URLType type) override;
  void Parse(Bstrlib::BString text, URLType hint) override;

  Bstrlib::BString GetServer();
  Bstrlib::BString GetUsername();
  Bstrlib::BString GetPassword();
  Bstrlib::BString GetPath() { return GetText(); }
  int GetPort();

 private:
  int m_port;
  Bstrlib::BString m_server;
  Bstrlib::BString m_username;
  Bstrlib::BString m_password;
};

}  // namespace ostrim
