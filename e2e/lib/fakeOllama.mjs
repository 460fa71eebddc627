// A fake Ollama on 127.0.0.1:11434 (the Ollama address the page's security policy admits, also
// as localhost) for end-to-end runs: the stock server's origin check and preflights, "/api/chat"
// answered by a script the test gives, every chat request recorded. It also answers the chat
// routes of OpenAI and Gemini, for tests that send those services' requests here.
import { createServer } from "node:http";
import { sleep } from "./tessivo.mjs";

export const OLLAMA_PORT = 11434;

/** Origins a stock Ollama admits; others get 403. */
export function ollamaAllowsOrigin(origin) {
  return (
    /^https?:\/\/(localhost|127\.0\.0\.1|0\.0\.0\.0)(:\d+)?$/.test(origin) ||
    /^(app|file|tauri|vscode-webview|vscode-file):\/\//.test(origin)
  );
}

/** The user text of a chat request, and its system text. */
export function chatTexts(json) {
  const messages = Array.isArray(json?.messages) ? json.messages : [];
  return {
    system: messages.find((m) => m.role === "system")?.content ?? "",
    user: messages.find((m) => m.role === "user")?.content ?? "",
  };
}

/** The texts of a Gemini generateContent request. */
function geminiTexts(json) {
  return {
    system: json?.system_instruction?.parts?.[0]?.text ?? "",
    user: json?.contents?.[0]?.parts?.[0]?.text ?? "",
  };
}

/** An extraction request carries the outline ("現在のツリー:") and the batch ("発言:「…」"). */
export function extractionParts(user) {
  const m = /^現在のツリー:\n([\s\S]*?)\n\n発言:「([\s\S]*)」$/.exec(user);
  return m ? { outline: m[1], batch: m[2] } : null;
}

/**
 * Starts the fake; its model list names `models`. `answer(request)` gets {json, user, system,
 * extraction, url, headers} and returns the
 * assistant's content text (a JSON text for extraction calls). Another run holding the port
 * is waited for, so runs that share the fixed port take turns.
 */
export async function startFakeOllama(answer, { waitMs = 120_000, models = [] } = {}) {
  const requests = [];
  const server = createServer((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (c) => (body += c));
    req.on("end", () => {
      const origin = req.headers.origin;
      if (typeof origin === "string") {
        if (!ollamaAllowsOrigin(origin)) return res.writeHead(403).end();
        res.setHeader("Access-Control-Allow-Origin", origin);
      }
      if (req.method === "OPTIONS") {
        return res
          .writeHead(204, { "Access-Control-Allow-Headers": "*", "Access-Control-Allow-Methods": "GET, POST, OPTIONS" })
          .end();
      }
      const path = (req.url ?? "/").split("?")[0];
      if (req.method === "GET" && path === "/api/tags") {
        return res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify({ models: models.map((name) => ({ name })) }));
      }
      const service = path === "/api/chat" ? "ollama" : path === "/v1/chat/completions" ? "openai" : /:generateContent$/.test(path) ? "gemini" : null;
      if (req.method !== "POST" || !service) return res.writeHead(404).end("404 page not found");
      let json;
      try {
        json = JSON.parse(body);
      } catch {
        return res.writeHead(400).end("bad request");
      }
      const { system, user } = service === "gemini" ? geminiTexts(json) : chatTexts(json);
      const request = { json, system, user, origin, path, service, extraction: extractionParts(user), url: req.url, headers: req.headers };
      requests.push(request);
      const content = answer(request) ?? "";
      const reply =
        service === "openai"
          ? { choices: [{ message: { role: "assistant", content } }] }
          : service === "gemini"
            ? { candidates: [{ content: { parts: [{ text: content }] } }] }
            : { model: json.model, message: { role: "assistant", content }, done: true };
      res.writeHead(200, { "Content-Type": "application/json" }).end(JSON.stringify(reply));
    });
  });
  const close = await occupyEnginePort(server, waitMs);
  // Other apps of the same run may reach the fixed port too: `texts` keeps the calls whose batch
  // holds one of a test's own statements.
  const extractions = (texts = null) =>
    requests.filter((r) => r.extraction && (!texts || texts.some((t) => r.extraction.batch.includes(t))));
  return { requests, extractions, close };
}

/**
 * Listens with `server` on the engine's fixed port; another run's server there is waited for.
 * Resolves to a function that drops open connections and closes the server.
 */
export async function occupyEnginePort(server, waitMs) {
  const sockets = new Set();
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  const deadline = Date.now() + waitMs;
  for (;;) {
    const error = await new Promise((resolve) => {
      server.once("error", resolve);
      server.listen(OLLAMA_PORT, "127.0.0.1", () => {
        server.removeListener("error", resolve);
        resolve(null);
      });
    });
    if (!error) break;
    if (error.code !== "EADDRINUSE" || Date.now() > deadline) throw error;
    await sleep(250);
  }
  return async () => {
    for (const s of sockets) s.destroy();
    await new Promise((resolve) => server.close(() => resolve()));
  };
}
