// Encyclopedia and search addresses of the knowledge lookup; tests point them at loopback.
export interface KnowledgeHosts {
  wikipedia: { ja: string; en: string };
  search: string;
}

const BUILT_IN: KnowledgeHosts = {
  wikipedia: { ja: "https://ja.wikipedia.org", en: "https://en.wikipedia.org" },
  search: "https://www.google.com",
};

let hosts = BUILT_IN;

export function knowledgeHosts(): KnowledgeHosts {
  return hosts;
}

/** Replaces the addresses (tests only); null restores the built-in ones. */
export function setKnowledgeHostsForTesting(next: KnowledgeHosts | null): void {
  hosts = next ?? BUILT_IN;
}
