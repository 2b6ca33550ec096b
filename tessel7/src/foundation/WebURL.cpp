// WebURL.cpp - the server, user, password and port parts of a web address.
#include "tessel7/foundation/WebURL.h"

using Bstrlib::BString;

namespace ostrim {

// Extends the plain address with login, server and port. Parse lets URL::Parse remove scheme and
// query, then carves these parts off the front of m_text, and GetBody puts them together again.
// The getters call EnsureParsed first, since the fields are unset until then.
WebURL::WebURL() : m_port(0) {}

WebURL::WebURL(const BString& text) : URL(text), m_port(0) {}

WebURL::~WebURL() = default;

BString WebURL::GetText() {
  EnsureParsed();
  return u"/" + m_text + m_parameters.ToString();
}

BString WebURL::GetBody() {
  BString body;
  if (m_username.length() != 0 || m_password.length() != 0) body += m_username + u":" + m_password + u"@";
  body += m_server;
  // Port 0 stands for no port given and is not written.
  if (m_port != 0) {
    BString port;
    port.format(u"%d", m_port);
    body += u':';
    body += port;
  }
  if (m_text.length() != 0) {
    body += u'/';
    body += m_text;
  }
  return body;
}

void WebURL::SetType(URLType type) {
  if (type == URLType::Relative) m_server = BString();
  if (type == URLType::Empty) {
    m_port = 0;
    m_username = BString();
    m_password = BString();
    m_server = BString();
  }
  URL::SetType(type);  // empties the text and the parameters for Empty
}

void WebURL::Parse(BString text, URLType hint) {
  URL::Parse(text, hint);
  const int separator = m_text.findFirstSeparator();
  if (separator >= 0) {
    m_server = m_text.substring(0, separator);
    m_text = m_text.substringFrom(separator + 1);
  } else {
    m_server = m_text;
    m_text = BString();
  }
  // The login goes first, as its ':' would otherwise be taken for the port's. "user:pw@host:8080"
  // gives "user:pw" and "host:8080", then "user" and "pw", and below "host" and 8080.
  if (SplitAt(m_server, u'@', m_username, m_server)) SplitAt(m_username, u':', m_username, m_password);
  BString port;
  if (SplitAt(m_server, u':', m_server, port)) {
    // Text that is not a number leaves m_port as it was.
    if (const auto number = port.parseUnsigned()) m_port = static_cast<int>(*number);
  }
}

BString WebURL::GetServer() {
  EnsureParsed();
  return m_server;
}

BString WebURL::GetUsername() {
  EnsureParsed();
  return m_username;
}

BString WebURL::GetPassword() {
  EnsureParsed();
  return m_password;
}

int WebURL::GetPort() {
  EnsureParsed();
  return m_port;
}

}  // namespace ostrim
