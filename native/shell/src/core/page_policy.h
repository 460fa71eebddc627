// Which addresses count as the page's own, and the content-security policy each page is served
// with.
#pragma once

#include <map>
#include <string>
#include <tessivo/shell.h>

namespace tessivo::shell::detail {

class PagePolicy {
public:
  explicit PagePolicy(const Context& context);

  /** app://localhost, or the development server's origin when there is one. */
  bool is_own_uri(const std::string& uri) const;
  /** The policy header of the page `key` ("/index.html"); every page's hashes for "" or an
   *  unknown page. */
  std::string csp_for(const std::string& key) const;

private:
  std::string m_dev_url;
  std::map<std::string, std::string> m_csp; // page key => header value ("" => any page)
};

} // namespace tessivo::shell::detail
