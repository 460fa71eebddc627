import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

export default defineConfig({
  plugins: [react()],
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
