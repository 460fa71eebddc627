// libcurl, loaded on first use instead of linked: the library and the dozen it needs (TLS, SSH,
// LDAP, Kerberos...) cost every start about 15 ms of dynamic linking, and only downloads use it.
#pragma once

#include <curl/curl.h>
#include <tessivo/result.h>

namespace tessivo::libcurl {

/** The libcurl functions Tessivo calls, with libcurl's own signatures. */
struct Functions {
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
};

/** The library loaded and globally initialised, once for the process; or why it could not be. */
Result<const Functions*> load();

} // namespace tessivo::libcurl
