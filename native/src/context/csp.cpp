#include "csp.h"

#include "sites.h"

namespace tessivo {

std::vector<CspDirective> csp_directives() {
  return {
      // The command bridge is a script message channel, not an address: nothing to list for it.
      {"default-src", {"'self'"}},
      {"script-src", {"'self'"}},
      {"connect-src",
       {"'self'",
        // Cloud language-model services.
        "https://api.anthropic.com", "https://api.openai.com",
        "https://generativelanguage.googleapis.com", "https://openrouter.ai",
        // The local Ollama server, by its loopback address and by the name its own guide uses.
        "http://127.0.0.1:11434", "http://localhost:11434",
        // Photo search.
        "https://api.unsplash.com",
        // The public model repository and its large-file hosts.
        "https://huggingface.co", "https://*.huggingface.co", "https://cdn-lfs.huggingface.co",
        "https://cdn-lfs-us-1.huggingface.co",
        // Knowledge lookups.
        "https://ja.wikipedia.org", "https://en.wikipedia.org",
        // The model catalog.
        std::string(k_product_site)}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"img-src",
       {"'self'", "data:", "blob:", "https://images.unsplash.com", "https://upload.wikimedia.org"}},
      {"font-src", {"'self'", "data:"}},
  };
}

std::string csp_text(const std::vector<CspDirective>& directives) {
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) {
      out += "; ";
    }
    out += d.name;
    for (const auto& s : d.sources) {
      out += ' ';
      out += s;
    }
  }
  return out;
}

} // namespace tessivo
