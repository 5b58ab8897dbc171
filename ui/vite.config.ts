import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { pdfjsAssets } from "./pdf/pdfjsDataPlugin";

export default defineConfig({
  plugins: [react(), pdfjsAssets()],
  // The host serves the built files from the root of its own scheme.
  base: "/",
  build: {
    outDir: "dist",
    assetsDir: "assets",
    emptyOutDir: true,
  },
  test: {
    environment: "jsdom",
    include: [
      "controls/**/*.test.{ts,tsx}",
      "shell/**/*.test.{ts,tsx}",
      "editor/**/*.test.{ts,tsx}",
      "settings/**/*.test.{ts,tsx}",
      "ink/**/*.test.{ts,tsx}",
      "canvas/**/*.test.{ts,tsx}",
      "export/**/*.test.{ts,tsx}",
      "pdf/**/*.test.{ts,tsx}",
    ],
    setupFiles: ["vitest.setup.ts"],
    restoreMocks: true,
  },
});
