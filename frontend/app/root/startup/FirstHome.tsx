// The root's first frame for an empty vault, as markup made when the front end is built: the
// page's entry draws it before the application's code has loaded (./firstView), and the root
// then takes it over as its own first render.
import { StrictMode } from "react";
import { prerender } from "react-dom/static";
import { AppRoot } from "../../AppRoot";
import { greeting } from "../../home/relativeTime";
import type { StartupFound } from "../../workspace/startup";
import { HELLO_MARK } from "./firstView";

export { FIRST_HOME_TEMPLATE } from "./firstView";

/** What start-up finds for an empty vault, with the first run's dialog finished. */
export const EMPTY_VAULT: StartupFound = {
  folder: { path: "", usable: true, scanned: [], restored: null, activeText: null, failure: null },
  activeText: null,
};

/**
 * The root's markup at the empty vault's home view, with everything its first render waits for
 * (Tako's own code) drawn in, and the greeting left for the entry to put in.
 */
export async function firstHomeMarkup(): Promise<string> {
  const hello = greeting(new Date().getHours());
  // One chunk: a boundary sent apart would need an inline script to put it in place.
  const { prelude } = await prerender(
    <StrictMode>
      <AppRoot found={EMPTY_VAULT} />
    </StrictMode>,
    { progressiveChunkSize: Number.POSITIVE_INFINITY },
  );
  const html = await new Response(prelude).text();
  if (/<script|<!--\$[?!]-->/.test(html)) throw new Error("the home view's markup holds a part left for later");
  const at = `<div class="tvo-hero-bubble">${hello}<!-- -->`;
  if (html.split(at).length !== 2 || greeting(new Date().getHours()) !== hello) throw new Error("the home view's greeting was not found once in its markup");
  return html.replace(at, `<div class="tvo-hero-bubble">${HELLO_MARK}<!-- -->`);
}
