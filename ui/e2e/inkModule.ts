/**
 * Loads the ink module into a page served by the test server: the module is
 * bundled from its sources and exposed as `window.quilloryInk`, so the page's
 * own host connection (token, command channel) is the one it uses.
 */
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";
import { build } from "vite";
import { loadAppPage, type TestServer } from "./server.js";

const UI_DIR = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

async function bundleInk(): Promise<string> {
  const result = await build({
    configFile: false,
    logLevel: "silent",
    build: {
      write: false,
      minify: false,
      lib: {
        entry: path.join(UI_DIR, "ink/index.ts"),
        formats: ["iife"],
        name: "quilloryInk",
      },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  for (const output of outputs)
    if ("output" in output)
      for (const chunk of output.output)
        if (chunk.type === "chunk") return chunk.code;
  throw new Error("The ink module did not bundle");
}

/** A page of the served UI with the ink module loaded. */
export async function openInkPage(
  browser: Browser,
  server: TestServer,
): Promise<Page> {
  const code = await bundleInk();
  // The served page forbids inline scripts; the bundle is test code, not content.
  const context = await browser.newContext({ bypassCSP: true });
  const page = await context.newPage();
  await loadAppPage(page, server);
  await page.addScriptTag({ content: code });
  return page;
}
