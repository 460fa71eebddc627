// The page's reply to one bridge message, held from the message until its answer.
#pragma once

#include <memory>
#include <string>
#include <webkit2/webkit2.h>

namespace tessivo::shell::detail {

/** A reference on the script message's reply and on its script context, released once when the
 *  last copy goes, on the main thread (WebKit's objects are not to be touched elsewhere), also
 *  when it was never answered. Copies may travel to any thread; answering posts to the main
 *  thread. */
class PageReply {
public:
  PageReply(WebKitScriptMessageReply* reply, JSCContext* context);

  /** Settles the page's promise with `text` as a string value. */
  void return_value(std::string text) const;
  /** Rejects the page's promise with `error`. */
  void return_error(std::string error) const;

private:
  struct Refs;
  std::shared_ptr<Refs> m_refs;
};

} // namespace tessivo::shell::detail
