import react from "@vitejs/plugin-react";
import type { OutputChunk } from "rolldown";
import { createServer, type HtmlTagDescriptor, type Plugin } from "vite";
import { defineConfig } from "vitest/config";

// The entry imports the application module only once it has put up the start-up screen and begun
// the start-up reads. Listing that module and all it imports in the page lets the window fetch
// and compile them meanwhile, instead of one import level after another once the entry has run.
function preloadApplication(moduleFile: string): Plugin {
  return {
    name: "tessivo-preload-application",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(html, ctx) {
        const chunks = new Map<string, OutputChunk>();
        for (const item of Object.values(ctx.bundle ?? {})) if (item.type === "chunk") chunks.set(item.fileName, item);
        const app = [...chunks.values()].find((c) => c.facadeModuleId?.endsWith(moduleFile));
        if (!app) return html;
        const files: string[] = [];
        const visit = (file: string) => {
          if (files.includes(file) || html.includes(`/${file}"`)) return;
          files.push(file);
          for (const dep of chunks.get(file)?.imports ?? []) visit(dep);
        };
        visit(app.fileName);
        const tags: HtmlTagDescriptor[] = files.map((file) => ({
          tag: "link",
          attrs: { rel: "modulepreload", crossorigin: true, href: `/${file}` },
          injectTo: "head",
        }));
        return { html, tags };
      },
    },
  };
}

// The empty vault's home view as the root renders it, and a graph board's frame, as markup in
// templates the entry draws from before the application's code has loaded (app/root/startup/firstView.ts,
// app/root/startup/restoredBoard.ts). The page's styles play no part in the markup.
function firstHomeTemplate(): Plugin {
  const noStyles: Plugin = {
    name: "tessivo-no-styles",
    enforce: "pre",
    resolveId: (id) => (id.endsWith(".css") ? "\0no-styles" : null),
    load: (id) => (id === "\0no-styles" ? "export default {}" : null),
  };
  return {
    name: "tessivo-first-home",
    apply: "build",
    async transformIndexHtml() {
      // A server of its own, kept until the render is done: the render loads Tako's code.
      const server = await createServer({
        configFile: false,
        root: import.meta.dirname,
        plugins: [noStyles, react()],
        logLevel: "error",
        appType: "custom",
        server: { middlewareMode: true, hmr: false, ws: false },
      });
      try {
        const module = (await server.ssrLoadModule("/app/root/startup/FirstHome.tsx")) as { FIRST_HOME_TEMPLATE: string; firstHomeMarkup: () => Promise<string> };
        const board = (await server.ssrLoadModule("/app/root/startup/FirstBoardFrame.tsx")) as { FIRST_BOARD_TEMPLATE: string; firstBoardMarkup: () => string };
        return [
          { tag: "template", attrs: { id: module.FIRST_HOME_TEMPLATE }, children: await module.firstHomeMarkup(), injectTo: "body-prepend" },
          { tag: "template", attrs: { id: board.FIRST_BOARD_TEMPLATE }, children: board.firstBoardMarkup(), injectTo: "body-prepend" },
        ];
      } finally {
        await server.close();
      }
    },
  };
}

export default defineConfig({
  plugins: [react(), preloadApplication("/src/mount.tsx"), firstHomeTemplate()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The shell serves files from memory; keep them as separate hashed chunks.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: "es2022",
    rolldownOptions: {
      output: {
        // Named chunks the entry page preloads beside the application module;
        // lazily loaded views are named after their module files.
        codeSplitting: {
          groups: [
            { name: "storage", test: /\/frontend\/(text\/|settings\/settingsStore\.ts)/ },
            { name: "debugParams", test: /\/frontend\/settings\/tuneParams\.ts/ },
            { name: "debugPrompts", test: /\/frontend\/ai\/(debugPrompts|promptStore)\.ts/ },
          ],
        },
      },
    },
  },
  server: { port: 5173, strictPort: true, host: "127.0.0.1" },
  test: {
    environment: "happy-dom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules", "dist"],
    setupFiles: ["./test/setup.ts"],
  },
});
