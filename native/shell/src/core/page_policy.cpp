/*
 * Builds every page's policy header up front and recognises the page's own addresses. Each page
 * gets the shared script hashes plus its own, and the entry under "" gathers the hashes of them
 * all.
 */
#include "page_policy.h"

#include "csp.h"

namespace tessivo::shell::detail {

PagePolicy::PagePolicy(const Context& context) : m_dev_url(context.dev_url) {
  std::vector<std::string> all = context.script_hashes;
  for (const auto& [page, hashes] : context.inline_script_hashes) {
    auto sources = context.script_hashes;
    sources.insert(sources.end(), hashes.begin(), hashes.end());
    m_csp[page] = csp_with_script_sources(context.csp, sources);
    all.insert(all.end(), hashes.begin(), hashes.end());
  }
  m_csp[""] = csp_with_script_sources(context.csp, all);
}

std::string PagePolicy::csp_for(const std::string& key) const {
  auto it = m_csp.find(key);
  // The constructor always fills the "" entry, so at() finds it.
  return it != m_csp.end() ? it->second : m_csp.at("");
}

bool PagePolicy::is_own_uri(const std::string& uri) const {
  // The closing slash keeps out a longer host name that merely begins with localhost.
  static const std::string own = "app://localhost/";
  if (uri.rfind(own, 0) == 0 || uri == "app://localhost") {
    return true;
  }
  if (m_dev_url.empty()) {
    return false;
  }
  // The development server's origin: scheme://host:port of dev_url.
  const size_t scheme_end = m_dev_url.find("://");
  if (scheme_end == std::string::npos) {
    return false;
  }
  // The search starts past "://" to find the slash that ends the host. Without one, substr takes
  // the whole address.
  const size_t path = m_dev_url.find('/', scheme_end + 3);
  const std::string origin = m_dev_url.substr(0, path);
  return uri == origin || uri.rfind(origin + "/", 0) == 0;
}

} // namespace tessivo::shell::detail
