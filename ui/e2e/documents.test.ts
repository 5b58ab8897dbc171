/**
 * Opening and closing documents through the real host: the launch path, a
 * second launch, a drop, the open dialog, duplicates reached by another path,
 * files the host refuses (told in a dialog when the user named them at
 * launch), a page loaded anew for the same window, and the close
 * confirmation.
 */
import assert from "node:assert/strict";
import {
  link,
  mkdir,
  mkdtemp,
  open,
  rm,
  symlink,
  writeFile,
} from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, ConsoleMessage, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

describe("documents in a window", { timeout: 180_000 }, () => {
  let dir: string;
  let browser: Browser;
  // The host of the running test: each test starts one of its own, so that
  // no session written by an earlier test comes back in its window.
  let server!: TestServer;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-docs-"));
    for (const name of ["a.md", "b.txt", "c.md", "d.py", "plan.md"])
      await writeFile(path.join(dir, name), `text of ${name}`);
    await link(path.join(dir, "a.md"), path.join(dir, "hard.md"));
    await symlink(path.join(dir, "a.md"), path.join(dir, "soft.md"));
    await writeFile(
      path.join(dir, "latin1.md"),
      Buffer.from([0x63, 0x61, 0x66, 0xe9]),
    );
    // Sparse: one byte over the host's 64 MiB limit without writing 64 MiB.
    const big = await open(path.join(dir, "big.md"), "w");
    await big.truncate(64 * 1024 * 1024 + 1);
    await big.close();
    await mkdir(path.join(dir, "folder.md"));
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    if (dir) await rm(dir, { recursive: true, force: true });
  });

  /** Opens the window on a new host, or on `on`. */
  async function openApp(on?: TestServer): Promise<Page> {
    if (!on) {
      await server?.stop();
      server = on = await startTestServer();
    }
    return openAppPage(browser, on);
  }

  async function testRoute(
    page: Page,
    route: string,
    body: unknown,
    on: TestServer = server,
  ) {
    const status = await postTestRoute(page, on, route, body);
    assert.equal(status, 200);
  }

  /** Sends an event to window "main"; `keep` holds it until the page listens, as the host does for launches. */
  const emit = (page: Page, event: string, payload: unknown, keep = false) =>
    testRoute(page, "emit", { event, payload, target: "main", keep });

  function titles(page: Page): Promise<string[]> {
    return page.locator(".qy-tab .qy-tab-title-text").allTextContents();
  }

  async function waitForTitles(page: Page, expected: string[], active: string) {
    await page
      .waitForFunction(
        ({ expected, active }) => {
          const shown = [
            ...document.querySelectorAll(".qy-tab .qy-tab-title-text"),
          ].map((el) => el.textContent);
          const current = document.querySelector(
            ".qy-tab.active .qy-tab-title-text",
          )?.textContent;
          return (
            JSON.stringify(shown) === JSON.stringify(expected) &&
            current === active
          );
        },
        { expected, active },
      )
      .catch(async (error: unknown) => {
        // Say what the window shows instead of only that it timed out.
        assert.deepEqual(
          { titles: await titles(page), active: await activeTitle(page) },
          { titles: expected, active },
        );
        throw error;
      });
  }

  function activeTitle(page: Page): Promise<string | null> {
    return page.locator(".qy-tab.active .qy-tab-title-text").textContent();
  }

  /** Resolves with the text of the next console error that starts with `prefix`. */
  function nextError(page: Page, prefix: string): Promise<string> {
    return page
      .waitForEvent("console", (message: ConsoleMessage) =>
        message.text().startsWith(prefix),
      )
      .then((message) => message.text());
  }

  it("opens the launch path in a session-less window", async () => {
    const launched = await startTestServer(["--", path.join(dir, "plan.md")]);
    try {
      const page = await openApp(launched);
      await waitForTitles(page, ["Untitled-1", "plan.md"], "plan.md");
      assert.equal(
        await page.locator(".qy-tab.active").getAttribute("title"),
        path.join(dir, "plan.md"),
      );
      await page.close();
    } finally {
      await launched.stop();
    }
  });

  it("opens files from a second launch, a drop and the open dialog", async () => {
    const page = await openApp();
    await waitForTitles(page, ["Untitled-1"], "Untitled-1");

    await testRoute(page, "second-launch", {
      cwd: dir,
      argv: ["quillory", "--flag", "a.md"],
    });
    await waitForTitles(page, ["Untitled-1", "a.md"], "a.md");

    const paths = ["b.txt", "picture.png", "d.py"].map((name) =>
      path.join(dir, name),
    );
    await emit(page, "quillory:drag-drop", { paths, x: 200, y: 200 });
    await waitForTitles(page, ["Untitled-1", "a.md", "b.txt", "d.py"], "d.py");

    await testRoute(page, "dialog-answers", [
      [path.join(dir, "c.md"), path.join(dir, "a.md")],
    ]);
    await page.keyboard.press("Control+o");
    await waitForTitles(
      page,
      ["Untitled-1", "a.md", "b.txt", "d.py", "c.md"],
      "a.md",
    );
    await page.close();
  });

  it("activates the open tab for another path to the same file", async () => {
    const page = await openApp();
    await emit(page, "quillory:open-file", path.join(dir, "a.md"));
    await waitForTitles(page, ["Untitled-1", "a.md"], "a.md");
    await emit(page, "quillory:open-file", path.join(dir, "c.md"));
    await waitForTitles(page, ["Untitled-1", "a.md", "c.md"], "c.md");
    // Each spelling, links included, activates the one tab and leaves its name and path.
    for (const spelling of [
      `${dir}/./a.md`,
      path.join(dir, "hard.md"),
      path.join(dir, "soft.md"),
    ]) {
      await emit(page, "quillory:open-file", path.join(dir, "c.md"));
      await waitForTitles(page, ["Untitled-1", "a.md", "c.md"], "c.md");
      await emit(page, "quillory:open-file", spelling);
      await waitForTitles(page, ["Untitled-1", "a.md", "c.md"], "a.md");
    }
    assert.equal(
      await page.evaluate(
        () => window.quilloryStore.getState().tabs[1]?.path ?? null,
      ),
      path.join(dir, "a.md"),
    );
    await page.close();
  });

  it("leaves the window unchanged for files it cannot open", async () => {
    const page = await openApp();
    await emit(page, "quillory:open-file", path.join(dir, "b.txt"));
    await waitForTitles(page, ["Untitled-1", "b.txt"], "b.txt");
    for (const name of ["latin1.md", "big.md", "vanished.md", "folder.md"]) {
      const failure = nextError(
        page,
        `Failed to open ${path.join(dir, name)} `,
      );
      await emit(page, "quillory:drag-drop", {
        paths: [path.join(dir, name)],
        x: 0,
        y: 0,
      });
      assert.notEqual(await failure, `Failed to open ${path.join(dir, name)} `);
      assert.deepEqual(await titles(page), ["Untitled-1", "b.txt"]);
    }
    assert.equal(
      await page.locator(".qy-tab.active .qy-tab-title-text").textContent(),
      "b.txt",
    );
    await page.close();
  });

  it("opens a file sent the moment a new page loads for the window", async () => {
    // The earlier page of the window goes without unregistering anything.
    await (await openApp()).close();
    const page = await browser.newPage();
    await page.goto(`${server.origin}index.html#token=${server.token}`);
    await emit(page, "quillory:open-file", path.join(dir, "c.md"), true);
    await waitForTitles(page, ["Untitled-1", "c.md"], "c.md");
    await page.close();
  });

  it("tells in a dialog why a file named at launch or by a later launch did not open", async () => {
    const missing = path.join(dir, "vanished.md");
    const launched = await startTestServer(["--", missing]);
    try {
      const page = await openApp(launched);
      const shows = async (text: string) => {
        const dialog = page.getByRole("dialog", { name: "Could not open" });
        await dialog.waitFor();
        assert.equal(await dialog.locator("p").textContent(), text);
        await dialog.getByRole("button", { name: "OK" }).click();
        await dialog.waitFor({ state: "detached" });
      };
      await shows(
        `Failed to read ${missing}: No such file or directory (os error 2)`,
      );

      const handedOver: readonly [string, string][] = [
        ["latin1.md", "Failed to read {}: stream did not contain valid UTF-8"],
        ["big.md", "{} is too large to open (64 MB limit)."],
        ["folder.md", "Failed to read {}: Is a directory (os error 21)"],
        [
          "vanished.md",
          "Failed to read {}: No such file or directory (os error 2)",
        ],
      ];
      for (const [name, text] of handedOver) {
        await testRoute(
          page,
          "second-launch",
          { cwd: dir, argv: ["quillory", name] },
          launched,
        );
        await shows(text.replace("{}", path.join(dir, name)));
      }
      assert.deepEqual(await titles(page), ["Untitled-1"]);
      await page.close();
    } finally {
      await launched.stop();
    }
  });

  describe("the close confirmation", () => {
    let page: Page;

    before(async () => {
      page = await openApp();
    });

    after(() => page?.close());

    /** Hands the window a tab with unsaved text and presses its close button. */
    async function askToClose(title: string) {
      const tab = {
        id: "t0_0",
        path: null,
        title,
        content: "unsaved",
        savedContent: "",
        inkRev: 0,
        savedInkRev: 0,
        format: "md",
        sourceMode: false,
      };
      await emit(page, "quillory:adopt-tab", { tab, x: 10_000 });
      const dirtyTab = page.getByRole("tab", {
        name: `${title}, unsaved changes`,
      });
      await dirtyTab.waitFor();
      await page.getByRole("button", { name: `Close ${title}` }).click();
      const dialog = page.getByRole("dialog", { name: "Save changes?" });
      await dialog.waitFor();
      assert.equal(
        (await dialog.locator("p").textContent())?.trim(),
        `Do you want to save the changes to ${title}?`,
      );
    }

    async function dialogGone() {
      await page.locator(".qy-dialog").waitFor({ state: "detached" });
    }

    const answers: readonly [string, () => Promise<void>, boolean][] = [
      [
        "Cancel",
        () => page.getByRole("button", { name: "3 Cancel" }).click(),
        false,
      ],
      ["key 3", () => page.keyboard.press("3"), false],
      ["Escape", () => page.keyboard.press("Escape"), false],
      ["a click outside", () => page.mouse.click(5, 300), false],
      [
        "Don't Save",
        () => page.getByRole("button", { name: "2 Don't Save" }).click(),
        true,
      ],
      ["key 2", () => page.keyboard.press("2"), true],
    ];

    for (const [index, [name, answer, closes]] of answers.entries()) {
      it(`${closes ? "closes" : "keeps"} the tab on ${name}`, async () => {
        const title = `Draft ${index + 1}`;
        await askToClose(title);
        await answer();
        await dialogGone();
        assert.equal((await titles(page)).includes(title), !closes);
      });
    }

    it("keeps the tab when its Save As is cancelled, by button or key 1", async () => {
      for (const save of [
        () => page.getByRole("button", { name: "1 Save" }).click(),
        () => page.keyboard.press("1"),
      ]) {
        await askToClose("Draft save");
        // The host's save dialog is answered with a cancel.
        await testRoute(page, "dialog-answers", [null]);
        await save();
        await dialogGone();
        assert.ok((await titles(page)).includes("Draft save"));
        await page.getByRole("button", { name: "Close Draft save" }).click();
        await page.getByRole("button", { name: "2 Don't Save" }).click();
        await dialogGone();
      }
    });
  });
});
