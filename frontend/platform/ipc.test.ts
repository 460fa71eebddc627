import { afterEach, describe, expect, it } from "vitest";
import { errorKind, invoke, invokeWithKind, NativeError, setIpcForTesting, type NativeReply, type TessivoIpc } from "./ipc";

/** A bridge shaped like the shell's: every command answers with this reply record. */
function bridgeAnswering(reply: NativeReply | (() => Promise<NativeReply>), withCall = true): void {
  const answer = typeof reply === "function" ? reply : async () => reply;
  const ipc: TessivoIpc = {
    async invoke() {
      const r = await answer();
      if (r.ok) return r.value;
      throw r.error;
    },
    ...(withCall ? { call: answer } : {}),
    listen: async () => 1,
    unlisten: async () => undefined,
    emit: async () => undefined,
  };
  setIpcForTesting(ipc);
}

async function failureOf(promise: Promise<unknown>): Promise<unknown> {
  try {
    await promise;
  } catch (e) {
    return e;
  }
  throw new Error("it did not fail");
}

afterEach(() => setIpcForTesting(null));

describe("native failures", () => {
  it.each([
    ["model-not-found", "service-not-allowed: Whisper model not found: /m/ggml-small.bin"],
    ["empty-transcription", "Whisper returned empty transcription"],
    ["scope-refused", "forbidden path: /etc/hostname"],
    ["package-managed", "Updates for this installation come from the system's package manager"],
  ])("the kind %s reaches the page with its text unchanged", async (kind, error) => {
    bridgeAnswering({ ok: false, error, kind });
    const e = await failureOf(invokeWithKind("any"));
    expect(e).toBeInstanceOf(NativeError);
    expect(errorKind(e)).toBe(kind);
    expect((e as NativeError).message).toBe(error);
    // The plain call still rejects with the text alone.
    await expect(invoke("any")).rejects.toBe(error);
  });

  it.each([
    ["a failure without a kind", { ok: false, error: "No audio samples provided" } as NativeReply],
    ["a kind the page does not know", { ok: false, error: "later", kind: "some-new-kind" } as NativeReply],
  ])("%s is a native failure with no kind", async (_what, reply) => {
    bridgeAnswering(reply);
    const e = await failureOf(invokeWithKind("any"));
    expect(e).toBeInstanceOf(NativeError);
    expect(errorKind(e)).toBeNull();
  });

  it("reads a bridge without the reply call as failures without kinds, and keeps the value", async () => {
    bridgeAnswering({ ok: false, error: "forbidden path: /x", kind: "scope-refused" }, false);
    const e = await failureOf(invokeWithKind("any"));
    expect([e instanceof NativeError, errorKind(e), (e as Error).message]).toEqual([true, null, "forbidden path: /x"]);
    bridgeAnswering({ ok: true, value: { sessionId: 3 } }, false);
    await expect(invokeWithKind("any")).resolves.toEqual({ sessionId: 3 });
  });

  it("a call that could not go is a native failure; a fault of the page stays itself", async () => {
    bridgeAnswering(() => Promise.reject("caller not allowed"));
    const refused = await failureOf(invokeWithKind("any"));
    expect([refused instanceof NativeError, (refused as Error).message]).toEqual([true, "caller not allowed"]);
    const fault = new TypeError("cyclic object value");
    bridgeAnswering(() => Promise.reject(fault));
    expect(await failureOf(invokeWithKind("any"))).toBe(fault);
    expect(errorKind("forbidden path: /x")).toBeNull();
  });
});
