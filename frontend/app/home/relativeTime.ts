// Made on first use: each loads its locale's data, which a start-up that shows no board list
// does not need.
let formats: { counted: Intl.RelativeTimeFormat; named: Intl.RelativeTimeFormat } | null = null;
function relativeFormats() {
  return (formats ??= {
    counted: new Intl.RelativeTimeFormat("ja", { numeric: "always" }),
    named: new Intl.RelativeTimeFormat("ja", { numeric: "auto" }),
  });
}

/** "たった今", "{m} 分前", "{h} 時間前", "昨日", "{d} 日前", else the date as 12月14日. */
export function relativeTime(time: number, now: number = Date.now()): string {
  const minutes = Math.floor((now - time) / 60000);
  // The library says "1 分以内" and "一昨日"; the home view keeps its own "たった今" and counts days from 2 on.
  if (minutes < 1) return "たった今";
  const { counted, named } = relativeFormats();
  if (minutes < 60) return counted.format(-minutes, "minute");
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return counted.format(-hours, "hour");
  const days = Math.floor(hours / 24);
  if (days === 1) return named.format(-1, "day");
  if (days < 7) return counted.format(-days, "day");
  return new Date(time).toLocaleDateString("ja-JP", { month: "short", day: "numeric" });
}

/** The local hour's greeting. */
export function greeting(hour: number): string {
  if (hour < 5) return "まだ起きてるんだね";
  if (hour < 11) return "おはよう";
  if (hour < 17) return "こんにちは";
  if (hour < 22) return "こんばんは";
  return "おつかれさま";
}
