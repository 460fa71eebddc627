/*
 * Holds counted references on a WebKit reply and its script context, and sends each answer, like
 * the final release, through post_to_main().
 */
#include "page_reply.h"

#include "core/main_thread.h"

namespace tessivo::shell::detail {

struct PageReply::Refs {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

PageReply::PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : m_refs(new Refs{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))},
             [](Refs* refs) {
               // The deleter runs on whichever thread drops the last copy, so it only posts the
               // unrefs.
               post_to_main([refs] {
                 webkit_script_message_reply_unref(refs->reply);
                 g_object_unref(refs->context);
                 delete refs;
               });
             }) {}

void PageReply::return_value(std::string text) const {
  // The captured m_refs keeps reply and context alive until this runs, even if this PageReply is
  // gone by then.
  post_to_main([refs = m_refs, text = std::move(text)] {
    g_autoptr(JSCValue) value = jsc_value_new_string(refs->context, text.c_str());
    webkit_script_message_reply_return_value(refs->reply, value);
  });
}

void PageReply::return_error(std::string error) const {
  post_to_main([refs = m_refs, error = std::move(error)] {
    webkit_script_message_reply_return_error_message(refs->reply, error.c_str());
  });
}

} // namespace tessivo::shell::detail
