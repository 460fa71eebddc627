// Reading what the preloaded main-loop probe (e2e/bench/loop_probe) wrote: where each long
// main-loop dispatch of the program went. Benchmarks only.
import fs from "node:fs";
import path from "node:path";

/** The environment that preloads the probe into the program (and passes it by in its helpers). */
export function probeEnv(library, outPrefix) {
  return { LD_PRELOAD: library, TESSIVO_LOOP_PROBE_OUT: outPrefix };
}

/** Every event the probe wrote under outPrefix.<pid>, in time order. */
export function readProbe(outPrefix) {
  const dir = path.dirname(outPrefix);
  const base = path.basename(outPrefix) + ".";
  const events = [];
  for (const f of fs.readdirSync(dir).filter((n) => n.startsWith(base))) {
    for (const line of fs.readFileSync(path.join(dir, f), "utf8").split("\n")) {
      if (!line) continue;
      const [kind, start, dur, ...fields] = line.split(" ");
      events.push({ kind, start: Number(start), dur: Number(dur), fields });
    }
  }
  return events.sort((a, b) => a.start - b.start);
}

/** The spans between successive "mark" events whose text holds `begin` and `end`. */
export function markedSpans(events) {
  const spans = [];
  let begun = null;
  for (const e of events) {
    if (e.kind !== "mark") continue;
    if (e.fields[0] === "begin") begun = e.start;
    else if (e.fields[0] === "end" && begun !== null) {
      spans.push([begun, e.start + e.dur]);
      begun = null;
    }
  }
  return spans;
}

const ms = (us) => Math.round(us / 100) / 10;

/** One long dispatch taken apart: the program's own pieces that ran inside it, the main thread's
 *  CPU time, its wait for a core, and what is left (WebKit, GTK, GC: the rest of the CPU time). */
function split(iter, events) {
  const end = iter.start + iter.dur;
  const inside = events.filter(
    (e) => e.kind !== "iter" && e.kind !== "poll" && e.kind !== "mark" && e.start >= iter.start && e.start + e.dur <= end,
  );
  const sum = (kinds) => inside.filter((e) => kinds.includes(e.kind)).reduce((s, e) => s + e.dur, 0);
  const cpu = Number(iter.fields[0]);
  const wait = Number(iter.fields[1]);
  const handler = sum(["msg"]);
  const posted = sum(["invoke"]);
  const own = handler + posted + inside.filter((e) => (e.kind === "idle" || e.kind === "timeout") && e.fields[0] === "Tessivo").reduce((s, e) => s + e.dur, 0);
  const whisper = events
    .filter((e) => e.kind === "omp")
    .reduce((s, e) => s + Math.max(0, Math.min(end, e.start + e.dur) - Math.max(iter.start, e.start)), 0);
  return {
    at: iter.start,
    whileWhisperRuns: ms(whisper),
    dispatch: ms(iter.dur),
    cpu: ms(cpu),
    runQueueWait: ms(wait),
    offCpuOther: ms(Math.max(0, iter.dur - cpu - wait)),
    ownHandler: ms(handler),
    ownPosted: ms(posted),
    ownTotal: ms(own),
    notOurs: ms(Math.max(0, iter.dur - own)),
    pieces: inside
      .filter((e) => e.dur >= 1000)
      .map((e) => `${e.kind} ${ms(e.dur)} ms${e.fields.length ? " (" + e.fields.join(" ") + ")" : ""}`),
  };
}

/** The figures of one span: the longest dispatches taken apart and the program's own pieces. */
export function summarise(events, [from, to], top = 5) {
  const within = events.filter((e) => e.start >= from && e.start <= to);
  const iters = within.filter((e) => e.kind === "iter").sort((a, b) => b.dur - a.dur);
  const of = (kind) => within.filter((e) => e.kind === kind);
  const max = (list) => ms(list.reduce((m, e) => Math.max(m, e.dur), 0));
  const total = (list) => ms(list.reduce((s, e) => s + e.dur, 0));
  const pollLate = of("poll").map((e) => Number(e.fields[0]));
  const omp = events.filter((e) => e.kind === "omp" && e.start + e.dur >= from && e.start <= to);
  const inWhisper = (e) => omp.some((o) => e.start < o.start + o.dur && e.start + e.dur > o.start);
  const worstOf = (list) => ms(list.reduce((m, e) => Math.max(m, e.dur), 0));
  return {
    spanMs: ms(to - from),
    dispatchesOver50: iters.filter((e) => e.dur > 50000).length,
    dispatchesOver20: iters.filter((e) => e.dur > 20000).length,
    worstDispatch: iters.length ? ms(iters[0].dur) : 0,
    // The main thread's own CPU time in one dispatch: what the load of the machine cannot add to.
    mostCpuInADispatch: ms(iters.reduce((m, e) => Math.max(m, Number(e.fields[0])), 0)),
    handlerCpuMax: ms(of("msg").reduce((m, e) => Math.max(m, Number(e.fields[0] ?? 0)), 0)),
    // WebKit hands over every message already waiting in one turn: the handler's CPU time and
    // its calls summed over one dispatch.
    ...(() => {
      const msgs = of("msg");
      let cpu = 0;
      let calls = 0;
      for (const i of iters) {
        const inside = msgs.filter((e) => e.start >= i.start && e.start + e.dur <= i.start + i.dur);
        cpu = Math.max(cpu, inside.reduce((s, e) => s + Number(e.fields[0] ?? 0), 0));
        calls = Math.max(calls, inside.length);
      }
      return { handlerCpuInOneDispatch: ms(cpu), handlerCallsInOneDispatch: calls };
    })(),
    worstWhileWhisperRuns: worstOf(iters.filter(inWhisper)),
    worstOtherwise: worstOf(iters.filter((e) => !inWhisper(e))),
    whisperMs: ms(omp.reduce((s, e) => s + e.dur, 0)),
    whisperThreads: omp.length ? Number(omp[0].fields[0]) : null,
    // How long the main thread waited for a core while whisper computed, per second of whisper.
    waitWhileWhisperMsPerS: (() => {
      const waits = within.filter((e) => (e.kind === "iter" || e.kind === "poll") && inWhisper(e));
      const w = waits.reduce((s, e) => s + Number(e.kind === "iter" ? e.fields[1] : e.fields[0]), 0);
      const whisperUs = omp.reduce((s, e) => s + e.dur, 0);
      return whisperUs ? Math.round((w / whisperUs) * 1000) : null;
    })(),
    longestWaitWhileWhisper: ms(
      within
        .filter((e) => (e.kind === "iter" || e.kind === "poll") && inWhisper(e))
        .reduce((m, e) => Math.max(m, Number(e.kind === "iter" ? e.fields[1] : e.fields[0])), 0),
    ),
    worstWakeUpWait: ms(pollLate.reduce((m, w) => Math.max(m, w), 0)),
    handler: { count: of("msg").length, max: max(of("msg")), total: total(of("msg")) },
    toString: { max: max(of("tostr")), biggestBytes: of("tostr").reduce((m, e) => Math.max(m, Number(e.fields[0])), 0) },
    posted: { count: of("invoke").length, max: max(of("invoke")), maxQueuedMs: ms(of("invoke").reduce((m, e) => Math.max(m, Number(e.fields[0])), 0)) },
    reply: { max: max(of("reply")), newString: max(of("newstr")) },
    worst: iters.slice(0, top).map((i) => split(i, within)),
    mostCpu: [...iters].sort((a, b) => Number(b.fields[0]) - Number(a.fields[0])).slice(0, 3).map((i) => split(i, within)),
  };
}
