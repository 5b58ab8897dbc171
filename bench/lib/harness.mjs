// What the page benchmarks share: the host's loopback test server, Debian's
// Chromium driven by the UI's playwright-core, and the median.

import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { createRequire } from "node:module";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { chromium } = createRequire(path.join(ROOT, "ui/package.json"))("playwright-core");

/** Debian's Chromium, headless and quiet, as every page benchmark runs it. */
export function launchChromium() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
}

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Starts the test server with its folders under `work`; resolves once it listens. */
export async function startServer(work) {
  const token = randomBytes(16).toString("hex");
  // QUILLORY_TEST_SERVER picks another build, to compare two versions side by side.
  const binary = process.env.QUILLORY_TEST_SERVER ?? path.join(ROOT, "host/build/quillory-test-server");
  const child = spawn(binary, [
    "--port", "0", "--token", token, "--config-dir", path.join(work, "c"), "--data-dir", path.join(work, "d"),
  ]);
  const origin = await new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).on("line", (line) => {
      const m = /^listening (\S+)$/.exec(line.trim());
      if (m) resolve(m[1]);
    });
    child.once("exit", () => reject(new Error("test server ended")));
  });
  return { child, origin, token };
}

/** Resolves after the page's next frame has been drawn. */
export const settle = (page) =>
  page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r))));

/**
 * Types `presses` keys into the focused editor, letting a frame pass after each,
 * and returns every key's time from its keydown to the next frame, in ms.
 */
export async function keyToFrameTimes(page, presses) {
  await page.evaluate(() => {
    window.qyKeyTimes = [];
    if (window.qyKeyListening) return;
    window.qyKeyListening = true;
    window.addEventListener(
      "keydown",
      (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => window.qyKeyTimes.push(performance.now() - start)));
      },
      true,
    );
  });
  const keys = "abcdefghij ";
  for (let i = 0; i < presses; i++) {
    const key = keys[i % keys.length];
    await page.keyboard.press(key === " " ? "Space" : key);
    await settle(page);
  }
  return page.evaluate(() => window.qyKeyTimes);
}

/**
 * Scrolls the active note (its scroller under `scroller`) to the middle, clicks
 * there and puts the caret at the end of that line.
 */
export async function caretToMiddle(page, scroller = ".qy-editor-scroll[data-active] .cm-scroller") {
  const box = await page.evaluate((selector) => {
    const element = document.querySelector(selector);
    element.scrollTop = element.scrollHeight / 2;
    const rect = element.getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  }, scroller);
  await page.waitForTimeout(300);
  await page.mouse.click(box.x, box.y);
  await page.keyboard.press("End");
  await settle(page);
}

/**
 * Runs `measure(variant)` for every variant in `rounds` rounds whose order
 * alternates, so load that changes over time falls on all alike. A measure
 * returning a list counts by its median. Returns the values per variant.
 */
export async function interleave(variants, rounds, measure) {
  const values = Object.fromEntries(variants.map((v) => [v, []]));
  for (let round = 0; round < rounds; round++) {
    const order = round % 2 === 0 ? variants : [...variants].reverse();
    for (const variant of order) {
      const value = await measure(variant);
      values[variant].push(Array.isArray(value) ? median(value) : value);
      console.log(`  round ${round + 1}, ${variant}: ${values[variant].at(-1).toFixed(1)} ms`);
    }
  }
  return values;
}

/**
 * Loads the application from the test server and resolves once the page has
 * reported ready, so the host's events are heard from then on.
 */
export async function loadApp(page, origin, token) {
  const ready = page.waitForResponse(
    (response) => new URL(response.url()).pathname === "/__ipc/window_ready" && response.ok(),
    { timeout: 90_000 },
  );
  await page.goto(`${origin}index.html#token=${token}`);
  await ready;
}
