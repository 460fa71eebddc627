/*
 * Chooses between reloading the page and explaining, from the time since the previous crash, and
 * builds the explaining page.
 */
#include "page_recovery.h"

namespace tessivo::shell::detail {

PageRecovery::Step PageRecovery::on_crash(Clock::time_point now) {
  // Each crash is measured from the one before: crashes at 0, 50 and 100 seconds give Reload,
  // Explain, Explain. A gap of exactly 60 seconds reloads.
  const bool again = m_last_crash && now - *m_last_crash < k_repeat_window;
  m_last_crash = now;
  return again ? Step::Explain : Step::Reload;
}

std::string explanation_page(const std::string& reload_uri) {
  // The text speaks of two crashes within one minute, so it has to change along with
  // k_repeat_window.
  return R"(<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>Tessivo</title>
<style>
:root { color-scheme: light dark; font-family: sans-serif; }
body { margin: 0; min-height: 100vh; display: grid; place-items: center; }
main { max-width: 34em; padding: 2em; line-height: 1.7; }
h1 { font-size: 1.3em; }
a.reload { display: inline-block; margin-top: 1em; padding: .5em 1.4em; border-radius: 8px;
  background: #4f6bed; color: #fff; text-decoration: none; font-weight: bold; }
</style></head>
<body><main>
<h1>画面の処理が続けて止まりました</h1>
<p>1 分のうちに 2 回、Tessivo の画面を動かす処理が突然終了しました。メモリが足りないときなどに起こります。</p>
<p>ボードはファイルに保存されています（止まる直前の 1 秒ほどの変更は失われた可能性があります）。ほかのアプリを閉じてから、再読み込みしてください。</p>
<a class="reload" href=")" +
         reload_uri + R"(">再読み込み</a>
</main></body></html>
)";
}

} // namespace tessivo::shell::detail
