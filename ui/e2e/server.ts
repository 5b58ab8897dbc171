/**
 * Starts the host's loopback test server: the real host code answering
 * commands for pages served over HTTP, guarded by a per-run token.
 */
import { spawn, type ChildProcess } from "node:child_process";
import { randomBytes } from "node:crypto";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import type { Browser, Page } from "playwright-core";

/** The ui/ folder; this file runs from ui/build/e2e/. */
const UI_DIR = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../..",
);

export interface TestServer {
  /** "http://127.0.0.1:<port>/" */
  readonly origin: string;
  readonly token: string;
  readonly configDir: string;
  readonly dataDir: string;
  stop(): Promise<void>;
  /** Ends the process at once with SIGKILL, as a crash would; files stay. */
  kill(): Promise<void>;
}

/**
 * Servers still running. A test that fails before stopping its server must
 * not keep the test file's process alive: the servers do not hold it open,
 * and whatever is left is ended when the process exits.
 */
const running = new Set<ChildProcess>();
process.once("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

/** Starts a server; `extraArgs` go before the launch arguments (e.g. a body cap). */
export async function startTestServer(
  extraArgs: readonly string[] = [],
  options: { readonly configDir?: string } = {},
): Promise<TestServer> {
  const binary = path.resolve(
    UI_DIR,
    process.env.QUILLORY_TEST_SERVER ?? "../host/build/quillory-test-server",
  );
  const token = randomBytes(16).toString("hex");
  // A given configuration folder outlives the server, as across a restart.
  const configDir =
    options.configDir ??
    (await mkdtemp(path.join(tmpdir(), "quillory-config-")));
  const dataDir = await mkdtemp(path.join(tmpdir(), "quillory-data-"));
  const child = spawn(
    binary,
    [
      "--port",
      "0",
      "--token",
      token,
      "--config-dir",
      configDir,
      "--data-dir",
      dataDir,
      ...extraArgs,
    ],
    {
      stdio: ["ignore", "pipe", "pipe"],
      // A word added to the dictionary in a test stays in the test's folder.
      env: {
        ...process.env,
        ENCHANT_CONFIG_DIR: path.join(configDir, "enchant"),
      },
    },
  );
  running.add(child);
  child.once("close", () => running.delete(child));
  child.unref();
  let errors = "";
  child.stderr
    .setEncoding("utf8")
    .on("data", (chunk: string) => (errors += chunk));
  const exited = new Promise<void>((resolve) =>
    child.once("close", () => resolve()),
  );

  const cleanUp = async () => {
    // Waiting for the end holds the process open again.
    child.ref();
    if (child.exitCode === null && child.signalCode === null)
      child.kill("SIGTERM");
    await exited;
    if (!options.configDir)
      await rm(configDir, { recursive: true, force: true });
    await rm(dataDir, { recursive: true, force: true });
  };

  const kill = async () => {
    child.ref();
    child.kill("SIGKILL");
    await exited;
  };

  try {
    const origin = await new Promise<string>((resolve, reject) => {
      createInterface({ input: child.stdout }).on("line", (line) => {
        const match = /^listening (http:\/\/127\.0\.0\.1:\d+\/)$/.exec(
          line.trim(),
        );
        if (match?.[1]) resolve(match[1]);
      });
      child.once("error", (error) =>
        reject(
          new Error(
            `Cannot start ${binary} (${error.message}); build the host or set QUILLORY_TEST_SERVER`,
          ),
        ),
      );
      child.once("exit", (code, signal) =>
        reject(
          new Error(
            `${binary} ended (${code ?? signal}) before listening:\n${errors}`,
          ),
        ),
      );
    });
    // Its output streams no longer hold the process open either.
    (child.stdout as unknown as { unref(): void }).unref();
    (child.stderr as unknown as { unref(): void }).unref();
    return { origin, token, configDir, dataDir, stop: cleanUp, kill };
  } catch (error) {
    await cleanUp();
    throw error;
  }
}

/**
 * Posts `body` as JSON to the test route `route` (emit, dialog-answers,
 * second-launch, …) of `server` from inside `page`; resolves with the status.
 */
export function postTestRoute(
  page: Page,
  server: TestServer,
  route: string,
  body: unknown,
): Promise<number> {
  return page.evaluate(
    async ({ route, body, token }) =>
      (
        await fetch(`/__test/${route}`, {
          method: "POST",
          headers: {
            "Content-Type": "application/json",
            "X-Quillory-Token": token,
          },
          body: JSON.stringify(body),
        })
      ).status,
    { route, body, token: server.token },
  );
}

/**
 * Loads the application page of window "main" on `server` into `page` and
 * resolves once the page has reported that it is ready and listening to host
 * events, so that events sent from then on are heard.
 */
export async function loadAppPage(
  page: Page,
  server: TestServer,
): Promise<void> {
  const ready = page.waitForResponse(
    (response) =>
      new URL(response.url()).pathname === "/__ipc/window_ready" &&
      response.ok(),
    // A boot on a machine busy with other work can take a while.
    { timeout: 90_000 },
  );
  await page.goto(`${server.origin}index.html#token=${server.token}`);
  await ready;
}

/** A new page with the application loaded, as `loadAppPage`. */
export async function openAppPage(
  browser: Browser,
  server: TestServer,
): Promise<Page> {
  const page = await browser.newPage();
  await loadAppPage(page, server);
  return page;
}
