// The page side of the command bridge, injected at document start into the main frame only.
// It defines the frozen global window.__TESSIVO_IPC__ and talks to the native side through one
// script message handler with reply. Every message carries this page's token, which the native
// side substitutes for the placeholder below; a frame or script without it is refused. The token
// is only ever joined to text that the page's own values were turned into, never handed to a
// function or prototype the page can replace.
(() => {
  "use strict";
  const TOKEN = "@TESSIVO_BRIDGE_TOKEN@";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tessivo;
  if (!channel || window.top !== window || window.__TESSIVO_IPC__) return;

  // Everything below is taken now, before any page script runs: the page may replace the
  // globals and prototypes later, and the token must never pass through anything it can reach.
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const isView = ArrayBuffer.isView;
  const objectKeys = Object.keys;
  const createObject = Object.create;
  const apply = Reflect.apply;
  const fromCharCode = String.fromCharCode;
  const encodeBase64 = btoa;
  const ArrayBufferType = ArrayBuffer;
  const Uint8ArrayType = Uint8Array;
  // The engine's own encoder where it has one: several times faster than btoa on a 30 s window.
  const nativeToBase64 = Uint8Array.prototype.toBase64;
  const sliceString = String.prototype.slice;
  const codeUnitAt = String.prototype.charCodeAt;
  const settle = Promise.prototype.then;
  const PromiseType = Promise;
  const later = setTimeout;
  // A longer message goes in parts, so the native side converts one part at a time (the same
  // figure as its bridge_part_size).
  const PART = 256 * 1024;
  let nextMessage = 1;

  // Messages wait while a long one goes out: the native side takes one long message at a time,
  // and a call made meanwhile must not overtake it (a later write of a file would land first).
  let queueHead = null;
  let queueTail = null;
  let sending = false;

  function sendNext() {
    if (sending || queueHead === null) return;
    const job = queueHead;
    queueHead = job.next;
    if (queueHead === null) queueTail = null;
    sending = true;
    job.run(() => {
      sending = false;
      sendNext();
    });
  }

  // A long message goes one part per task, so the page draws and handles input between them.
  function postInParts(text) {
    const long = text.length > PART;
    if (!long && !sending && queueHead === null) return post(text);
    const cuts = [0];
    if (long) {
      for (let at = PART; at < text.length; at += PART) {
        // Never between the two halves of a surrogate pair.
        const high = apply(codeUnitAt, text, [at - 1]);
        cuts.push(high >= 0xd800 && high <= 0xdbff ? at - 1 : at);
      }
    }
    cuts.push(text.length);
    const count = cuts.length - 1;
    const message = long ? nextMessage++ : 0;
    return new PromiseType((resolve, reject) => {
      const job = {
        next: null,
        run(done) {
          let index = 0;
          const postNext = () => {
            try {
              if (!long) {
                apply(settle, post(text), [resolve, reject]);
                done();
                return;
              }
              const sent = post('{"token":"' + TOKEN + '","part":[' + index + "," + count + "," + message + "]}\n" +
                apply(sliceString, text, [cuts[index], cuts[index + 1]]));
              index++;
              if (index < count) {
                // Only the last part's answer settles the call.
                apply(settle, sent, [undefined, () => undefined]);
                later(postNext, 0);
                return;
              }
              apply(settle, sent, [resolve, reject]);
            } catch (e) {
              reject(e);
            }
            done();
          };
          postNext();
        },
      };
      if (queueTail === null) queueHead = job;
      else queueTail.next = job;
      queueTail = job;
      sendNext();
    });
  }

  function isBinary(value) {
    return value instanceof ArrayBufferType || isView(value);
  }

  // The page's platform/base64.ts does the same, but this script runs before any page module and
  // may use only what it captured above, so it keeps its own copy.
  function toBase64(value) {
    const bytes =
      value instanceof ArrayBufferType
        ? new Uint8ArrayType(value)
        : new Uint8ArrayType(value.buffer, value.byteOffset, value.byteLength);
    if (typeof nativeToBase64 === "function") return apply(nativeToBase64, bytes, []);
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      const n = bytes.length - i < 0x8000 ? bytes.length - i : 0x8000;
      s += apply(fromCharCode, null, new Uint8ArrayType(bytes.buffer, bytes.byteOffset + i, n));
    }
    return encodeBase64(s);
  }

  function errorText(e) {
    if (typeof e === "string") return e;
    if (e && typeof e.message === "string") return e.message;
    return String(e);
  }

  // The message text after the token. Typed arrays and array buffers at the top level of the
  // arguments travel as bytes under "binary", never as JSON lists of numbers. Their Base64 text
  // follows the JSON after a line feed (JSON.stringify never writes one) and the JSON holds only
  // [offset, length] in that tail, so the native side's JSON reader never reads the bytes.
  function body(name, args) {
    const head = ',"name":' + stringify(name);
    if (isBinary(args)) {
      const bytes = toBase64(args);
      return head + ',"bytes":[0,' + bytes.length + "]}\n" + bytes;
    }
    if (args === undefined || args === null) return head + ',"args":{}}';
    let binary = "";
    let tail = "";
    let rest = args;
    if (typeof args === "object") {
      const keys = objectKeys(args);
      for (let i = 0; i < keys.length; i++) {
        const value = args[keys[i]];
        if (!isBinary(value)) continue;
        if (rest === args) {
          rest = createObject(null);
          for (let j = 0; j < keys.length; j++) rest[keys[j]] = args[keys[j]];
        }
        delete rest[keys[i]];
        const bytes = toBase64(value);
        binary += (binary === "" ? "" : ",") + stringify(keys[i]) + ":[" + tail.length + "," + bytes.length + "]";
        tail += bytes;
      }
    }
    const json = stringify(rest);
    return head + ',"args":' + (json === undefined ? "{}" : json) +
      (binary === "" ? "}" : ',"binary":{' + binary + "}}\n" + tail);
  }

  // The reply record: {ok: true, value} or {ok: false, error, kind?}, where a failure the page
  // acts on has a kind beside its text. Rejects, with a text, only when the call could not go.
  function call(name, args) {
    if (typeof name !== "string" || name === "") {
      return Promise.reject("command name must be a non-empty string");
    }
    let text;
    try {
      text = '{"token":"' + TOKEN + '"' + body(name, args);
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return postInParts(text).then(
      (reply) => parse(reply),
      (e) => {
        throw errorText(e);
      },
    );
  }

  function invoke(name, args) {
    return call(name, args).then((r) => {
      if (r.ok) return r.value;
      throw r.error;
    });
  }

  // event name => Map(id => handler); the native side only learns that someone listens.
  const listeners = new Map();
  let nextId = 1;

  function listen(event, handler) {
    if (typeof handler !== "function") return Promise.reject("event handler must be a function");
    const id = nextId++;
    if (!listeners.has(event)) listeners.set(event, new Map());
    listeners.get(event).set(id, handler);
    return invoke("plugin:event|listen", { event, handler: id }).then(
      () => id,
      (e) => {
        listeners.get(event)?.delete(id);
        throw e;
      },
    );
  }

  function unlisten(event, id) {
    listeners.get(event)?.delete(id);
    return invoke("plugin:event|unlisten", { event, eventId: id }).then(() => undefined);
  }

  function emit(event, payload) {
    return invoke("plugin:event|emit", { event, payload: payload === undefined ? null : payload }).then(
      () => undefined,
    );
  }

  function dispatch(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set.values()]) {
      try {
        handler(payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  const ipc = Object.freeze({ invoke, call, listen, unlisten, emit });
  const fixed = { writable: false, configurable: false, enumerable: false };
  Object.defineProperty(window, "__TESSIVO_IPC__", { value: ipc, ...fixed });
  Object.defineProperty(window, "__TESSIVO_IPC_DISPATCH__", { value: Object.freeze(dispatch), ...fixed });
})();
