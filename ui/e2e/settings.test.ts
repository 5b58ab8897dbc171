/**
 * Themes, motion and the settings window through the real host's test
 * server: the root's palette tokens, "system" following the host's theme
 * event, the motion switch, the setting controls and their values after a
 * restart, and a hand-edited session with unusable values.
 */
import assert from "node:assert/strict";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, it } from "node:test";
import type { Browser, Page } from "playwright-core";
import { launchBrowser } from "./browser.js";
import { openFileInApp } from "./notes.js";
import {
  openAppPage,
  postTestRoute,
  startTestServer,
  type TestServer,
} from "./server.js";

type Settings = Record<string, unknown>;

function settingsOf(page: Page): Promise<Settings> {
  return page.evaluate(
    () => window.quilloryStore.getState().settings as unknown as Settings,
  );
}

function setSettings(page: Page, patch: Settings): Promise<void> {
  return page.evaluate(
    (patch) => window.quilloryStore.getState().setSettings(patch),
    patch,
  );
}

async function openSettings(page: Page, section: string) {
  const open = await page.evaluate(() =>
    document.documentElement.classList.contains("settings-open"),
  );
  if (!open) await page.locator('.qy-ribbon [aria-label="Settings"]').click();
  await page.locator(`.qy-settings-nav [data-section="${section}"]`).click();
  await page.waitForFunction(
    (name) =>
      document.querySelector(".qy-settings-heading")?.textContent === name,
    section,
  );
}

async function expand(page: Page, title: string) {
  await page.locator(".qy-expander-header", { hasText: title }).click();
}

/** The root's palette as the page computes it. */
function rootColours(page: Page) {
  return page.evaluate(() => {
    const root = document.documentElement;
    const style = getComputedStyle(root);
    const token = (name: string) => style.getPropertyValue(name).trim();
    return {
      palette: root.dataset.palette,
      theme: root.dataset.theme,
      bg: token("--qy-bg"),
      chrome: token("--qy-chrome"),
      tabActive: token("--qy-tab-active"),
      bar: token("--qy-bar-bg"),
      text: token("--qy-text"),
      accent: token("--qy-accent"),
    };
  });
}

describe("settings and appearance", { timeout: 300_000 }, () => {
  let server: TestServer;
  let browser: Browser;
  let dir: string;

  before(async () => {
    dir = await mkdtemp(path.join(tmpdir(), "quillory-settings-"));
    server = await startTestServer();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.stop();
    await rm(dir, { recursive: true, force: true });
  });

  it("writes each palette's colours onto the root", async () => {
    const page = await openAppPage(browser, server);
    const expected: [string, string, string, string, string, string, string][] =
      [
        // theme, palette, bg, chrome, tab active, text, accent
        [
          "classic",
          "light",
          "#f9f9f9",
          "#f3f3f3",
          "#f9f9f9",
          "#1a1a1a",
          "#0067C0",
        ],
        [
          "classic-dark",
          "dark",
          "#202020",
          "#2a2a2a",
          "#202020",
          "#e6e6e6",
          "#4CC2FF",
        ],
        [
          "frame",
          "light",
          "#fbf9f3",
          "#f1eee4",
          "#f1eee4",
          "#1b1b1b",
          "#0067C0",
        ],
        [
          "frame-dark",
          "dark",
          "#1b1b1b",
          "#252525",
          "#252525",
          "#e6e6e6",
          "#4CC2FF",
        ],
        [
          "nord",
          "light",
          "#eceff4",
          "#e5e9f0",
          "#e5e9f0",
          "#2e3440",
          "#0067C0",
        ],
        [
          "nord-dark",
          "dark",
          "#2e3440",
          "#3b4252",
          "#3b4252",
          "#d8dee9",
          "#4CC2FF",
        ],
        [
          "oled-dark",
          "dark",
          "#000000",
          "#000000",
          "#000000",
          "#e6e6e6",
          "#4CC2FF",
        ],
      ];
    await page.emulateMedia({ reducedMotion: "reduce" });
    for (const [theme, kind, bg, chrome, tabActive, text, accent] of expected) {
      await setSettings(page, { theme });
      await page.waitForFunction(
        (theme) => document.documentElement.dataset.palette === theme,
        theme,
      );
      assert.deepEqual(await rootColours(page), {
        palette: theme,
        theme: kind,
        bg,
        chrome,
        tabActive,
        // Classic bars take the background, the others the chrome colour.
        bar: theme.startsWith("classic") ? bg : chrome,
        text,
        accent,
      });
    }
    await page.close();
  });

  it("follows the host's theme under System, fading between palettes", async () => {
    const page = await openAppPage(browser, server);
    await setSettings(page, { theme: "system" });
    await page.waitForFunction(
      () => document.documentElement.dataset.palette === "classic",
    );
    const emit = (theme: string) =>
      postTestRoute(page, server, "emit", {
        event: "quillory:theme-changed",
        payload: theme,
        target: "main",
      });
    const fading = page.waitForFunction(() =>
      document.documentElement.classList.contains("qy-theme-leave"),
    );
    assert.equal(await emit("dark"), 200);
    await fading;
    await page.waitForFunction(
      () =>
        document.documentElement.dataset.palette === "classic-dark" &&
        !document.documentElement.className.includes("qy-theme-"),
    );
    assert.equal((await rootColours(page)).bg, "#202020");

    await page.emulateMedia({ reducedMotion: "reduce" });
    await emit("light");
    await page.waitForFunction(
      () => document.documentElement.dataset.palette === "classic",
    );
    assert.equal(
      await page.evaluate(() =>
        document.documentElement.classList.contains("qy-theme-leave"),
      ),
      false,
      "no fade under reduced motion",
    );
    await page.close();
  });

  it("stops transitions while animations are disabled or the battery runs", async () => {
    const page = await browser.newPage();
    // The battery of an unplugged laptop.
    await page.addInitScript(() => {
      Object.defineProperty(navigator, "getBattery", {
        value: () =>
          Promise.resolve(
            Object.assign(new EventTarget(), { charging: false }),
          ),
      });
    });
    const { loadAppPage } = await import("./server.js");
    await loadAppPage(page, server);
    const noMotion = () =>
      page.evaluate(() =>
        document.documentElement.classList.contains("qy-no-motion"),
      );
    const knobTransition = () =>
      page.evaluate(
        () =>
          getComputedStyle(document.querySelector(".qy-toggle-knob")!)
            .transitionDuration,
      );
    await openSettings(page, "Accessibility");
    await expand(page, "Disable Animations");
    assert.equal(await noMotion(), false);
    assert.notEqual(await knobTransition(), "0s");

    await page.getByRole("switch", { name: "Disable All Animations" }).click();
    await page.waitForFunction(() =>
      document.documentElement.classList.contains("qy-no-motion"),
    );
    assert.equal(await knobTransition(), "0s");
    await page.getByRole("switch", { name: "Disable All Animations" }).click();
    await page.waitForFunction(
      () => !document.documentElement.classList.contains("qy-no-motion"),
    );

    // The test host reports no Energy Saver: motion stays on.
    await setSettings(page, { reduceMotionOnEnergySaver: true });
    await page.waitForTimeout(300);
    assert.equal(await noMotion(), false);

    await page
      .getByRole("switch", { name: "Reduce Motion on Battery" })
      .click();
    await page.waitForFunction(() =>
      document.documentElement.classList.contains("qy-no-motion"),
    );
    // Code-driven motion asks the same switch: the theme changes without a fade.
    await setSettings(page, { theme: "nord" });
    assert.equal(
      await page.evaluate(() => document.documentElement.dataset.palette),
      "nord",
    );
    await setSettings(page, { reduceMotionOnBattery: false });
    await page.waitForFunction(
      () => !document.documentElement.classList.contains("qy-no-motion"),
    );
    await page.close();
  });

  it("opens on the gear, shows sections by event, and closes on Back and Alt+Left", async () => {
    const page = await openAppPage(browser, server);
    await page.locator('.qy-ribbon [aria-label="Settings"]').click();
    const state = () =>
      page.evaluate(() => ({
        open: document.documentElement.classList.contains("settings-open"),
        inert: document.querySelector<HTMLElement>(".qy-page-editor")!.inert,
        tabs: document.querySelectorAll(".qy-tabstrip").length,
        focused: document.activeElement?.getAttribute("aria-label"),
        heading: document.querySelector(".qy-settings-heading")?.textContent,
      }));
    assert.deepEqual(await state(), {
      open: true,
      inert: true,
      tabs: 0,
      focused: "Back to editor",
      heading: "General",
    });
    // In a field Alt+Left moves the caret by word; it does not close the settings.
    await expand(page, "Autosave");
    await page.getByRole("spinbutton", { name: "Interval" }).focus();
    await page.keyboard.press("Alt+ArrowLeft");
    await page.waitForTimeout(200);
    assert.equal((await state()).open, true);
    await page.evaluate(() => {
      window.dispatchEvent(
        new CustomEvent("qy:settings-section", { detail: "About" }),
      );
      window.dispatchEvent(
        new CustomEvent("qy:settings-section", { detail: "Nowhere" }),
      );
    });
    await page.waitForFunction(
      () =>
        document.querySelector(".qy-settings-heading")?.textContent === "About",
    );
    // The text, whether or not the page has finished sliding in.
    assert.match(
      (await page.locator(".qy-about-version").textContent()) ?? "",
      /^Version 4\.0\.0$/,
    );
    await page.keyboard.press("Alt+ArrowLeft");
    await page.waitForFunction(
      () => !document.documentElement.classList.contains("settings-open"),
    );
    assert.equal(
      await page.evaluate(() =>
        document.activeElement?.getAttribute("aria-label"),
      ),
      "Settings",
      "the focus returns to the gear that opened the settings",
    );
    await page.locator('.qy-ribbon [aria-label="Settings"]').click();
    await page.locator(".qy-settings-back").click();
    await page.waitForFunction(
      () => !document.documentElement.classList.contains("settings-open"),
    );
    await page.close();
  });

  it("sets, shows and clears keys from the shortcut page, and the editor and menus follow them", async () => {
    const file = path.join(dir, "keys.md");
    await writeFile(file, "word\n");
    const page = await openFileInApp(browser, server, file);
    const writes: string[] = [];
    page.on("request", (request) => {
      if (new URL(request.url()).pathname === "/__ipc/write_text")
        writes.push(request.postData() ?? "");
    });
    await openSettings(page, "General");
    await page.getByRole("button", { name: /^Shortcuts/ }).click();
    const search = page.getByRole("searchbox", { name: "Search shortcuts" });
    const dialog = page.getByRole("dialog", { name: "Set Shortcut Key" });
    const save = dialog.getByRole("button", { name: "Save" });

    await search.fill("bold");
    await page
      .getByRole("button", { name: "Edit Format / Bold shortcut" })
      .click();
    await dialog.waitFor();
    await page.keyboard.press("Control+o");
    assert.equal(
      await dialog.getByRole("alert").textContent(),
      "Shortcut key is occupied: File / Open",
    );
    assert.equal(await save.isDisabled(), true);
    await page.keyboard.press("Control+j");
    assert.equal(await dialog.getByRole("alert").count(), 0);
    await save.click();
    await dialog.waitFor({ state: "detached" });
    assert.equal(
      await page
        .getByRole("button", { name: "Edit Format / Bold shortcut" })
        .textContent(),
      "CtrlJ",
    );

    await search.fill("file / save");
    await page
      .getByRole("button", { name: "Edit File / Save shortcut" })
      .click();
    await dialog.getByRole("button", { name: "Clear" }).click();
    await dialog.waitFor({ state: "detached" });
    assert.deepEqual(
      JSON.parse(
        (await page.evaluate(() => localStorage.getItem("qy.shortcuts.v1"))) ??
          "{}",
      ),
      { "Format / Bold": "Ctrl+J", "File / Save": "" },
    );
    await page.locator(".qy-settings-back").click();
    await page.waitForFunction(
      () => !document.documentElement.classList.contains("settings-open"),
    );

    const firstRows = async (title: string) => {
      await page.locator(`.qy-menu-top[data-title="${title}"]`).click();
      const menu = page.locator('.qy-menu[data-depth="0"]:not(.qy-closing)');
      await menu.waitFor();
      const rows = await menu
        .locator(":scope > .qy-menu-item")
        .evaluateAll((items) =>
          items.map((row) =>
            [".qy-menu-label", ".qy-menu-key"]
              .map((part) => row.querySelector(part)?.textContent ?? "")
              .join("|"),
          ),
        );
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });
      return rows;
    };
    assert.equal((await firstRows("Format"))[0], "Bold|Ctrl+J");
    assert.ok((await firstRows("File")).includes("Save|"));

    const line = page.locator(".cm-line").first();
    await line.dblclick();
    await page.keyboard.press("Control+j");
    await page.waitForFunction(() =>
      document.querySelector(".cm-content")?.textContent?.includes("**word**"),
    );
    await page.keyboard.press("Control+b");
    await page.keyboard.press("Control+s");
    await page.waitForTimeout(800);
    assert.equal(await readFile(file, "utf8"), "word\n");
    assert.deepEqual(
      writes.filter((body) => body.includes(`{"path":${JSON.stringify(file)}`)),
      [],
      "a cleared Save key writes nothing",
    );
    assert.match(
      (await page.locator(".cm-content").textContent()) ?? "",
      /^\*\*word\*\*$/,
    );
    await page.close();
  });

  async function untilSessionHolds(
    configDir: string,
    check: (s: Settings) => boolean,
  ) {
    for (let i = 0; i < 100; i++) {
      try {
        const session = JSON.parse(
          await readFile(path.join(configDir, "session.json"), "utf8"),
        ) as { settings?: Settings };
        if (session.settings && check(session.settings)) return;
      } catch {
        // Not written yet, or being replaced.
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.fail("the session never held the settings");
  }

  it("stores clamped numbers, exact steps, dragged toggles and typed colours across a restart", async () => {
    const configDir = await mkdtemp(path.join(dir, "config-"));
    const first = await startTestServer([], { configDir });
    const page = await openAppPage(browser, first);

    await openSettings(page, "General");
    await expand(page, "Autosave");
    const interval = page.getByRole("spinbutton", { name: "Interval" });
    await interval.fill("500");
    await interval.blur();
    await page.getByRole("button", { name: "Increase interval" }).click();

    await openSettings(page, "Editor");
    await expand(page, "Text layout");
    const fontSize = page.getByRole("spinbutton", { name: "Font size" });
    await fontSize.fill("0");
    await fontSize.press("Enter");
    await page.getByRole("button", { name: "Increase line height" }).click();

    await openSettings(page, "Appearance");
    const dim = page.getByRole("switch", {
      name: "Dim unfocused panes in split view",
    });
    const knob = await dim.boundingBox();
    assert.ok(knob);
    const y = knob.y + knob.height / 2;
    // Dragged right: on, at once and without the click that follows.
    await page.mouse.move(knob.x + 6, y);
    await page.mouse.down();
    await page.mouse.move(knob.x + 16, y, { steps: 3 });
    await page.mouse.move(knob.x + 30, y, { steps: 3 });
    await page.mouse.up();
    assert.equal(await dim.getAttribute("aria-checked"), "true");
    await page.waitForTimeout(200);
    assert.equal(await dim.getAttribute("aria-checked"), "true");
    // Dragged away and back to where it started: no flip.
    await page.mouse.move(knob.x + 30, y);
    await page.mouse.down();
    await page.mouse.move(knob.x + 18, y, { steps: 3 });
    await page.mouse.move(knob.x + 32, y, { steps: 3 });
    await page.mouse.up();
    await page.waitForTimeout(200);
    assert.equal(await dim.getAttribute("aria-checked"), "true");

    await expand(page, "Texture");
    await page.getByRole("switch", { name: "Tint" }).click();
    const hex = page.getByRole("textbox", { name: "Tint hex color" });
    await hex.fill("");
    await hex.pressSequentially("zz12ab34");
    assert.equal(await hex.inputValue(), "12AB34");
    await hex.blur();

    const expected = {
      autosaveMinutes: 120,
      fontSize: 10,
      lineHeight: 1.7,
      dimInactivePanes: true,
      bgTintOn: true,
      bgTint: "#12AB34",
    };
    const held = (settings: Settings) =>
      Object.entries(expected).every(([key, value]) => settings[key] === value);
    assert.deepEqual(
      Object.fromEntries(
        Object.entries(await settingsOf(page)).filter(
          ([key]) => key in expected,
        ),
      ),
      expected,
    );
    await untilSessionHolds(configDir, held);
    await page.close();
    await first.stop();

    const second = await startTestServer([], { configDir });
    const again = await openAppPage(browser, second);
    assert.ok(held(await settingsOf(again)), "the values survive a restart");
    await again.close();
    await second.stop();
  });

  it("starts a hand-edited session of unusable values with a readable, editable editor", async () => {
    const configDir = await mkdtemp(path.join(dir, "config-"));
    const first = await startTestServer([], { configDir });
    const page = await openAppPage(browser, first);
    await page.locator(".cm-content").first().click();
    await page.keyboard.type("kept");
    // The session is written at start too: wait for the one holding the text.
    for (let i = 0; i < 100; i++) {
      const written = await readFile(
        path.join(configDir, "session.json"),
        "utf8",
      ).catch(() => "");
      if (written.includes("kept")) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await page.close();
    await first.stop();

    const file = path.join(configDir, "session.json");
    const session = JSON.parse(await readFile(file, "utf8")) as {
      settings: Settings;
    };
    Object.assign(session.settings, {
      fontSize: "big",
      indentation: 9,
      lineHeight: 0,
      contentWidth: -5,
      theme: "pink",
      bgTintOn: true,
      bgTint: "red",
      bulletSymbols: [],
    });
    await writeFile(file, JSON.stringify(session));

    const second = await startTestServer([], { configDir });
    const again = await openAppPage(browser, second);
    const errors: string[] = [];
    again.on("pageerror", (error) => errors.push(error.message));
    const settings = await settingsOf(again);
    assert.deepEqual(
      [
        settings.fontSize,
        settings.indentation,
        settings.lineHeight,
        settings.contentWidth,
        settings.theme,
        settings.bgTint,
        (settings.bulletSymbols as string[]).length,
      ],
      [16, 8, 1, 400, "system", "#E8C27A", 4],
    );
    const editor = again.locator(".cm-content").first();
    await editor.click();
    await again.keyboard.press("End");
    await again.keyboard.type(" and typed");
    await again.waitForFunction(() =>
      document
        .querySelector(".cm-content")
        ?.textContent?.includes("kept and typed"),
    );
    const look = await again.evaluate(() => {
      const content = document.querySelector(".cm-content")!;
      return {
        fontSize: parseFloat(getComputedStyle(content).fontSize),
        width: content.getBoundingClientRect().width,
        palette: document.documentElement.dataset.palette,
      };
    });
    assert.ok(look.fontSize >= 10, `font size ${look.fontSize}`);
    assert.ok(look.width >= 300, `content width ${look.width}`);
    assert.equal(look.palette, "classic");
    assert.deepEqual(errors, []);
    await again.close();
    await second.stop();
  });
});
