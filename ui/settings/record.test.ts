import { describe, expect, it } from "vitest";
import { DEFAULT_ACCENT, DEFAULT_SETTINGS, type Settings } from "./defaults";
import {
  exportConfigsOf,
  exportConfigsPatch,
  newExportConfig,
} from "./exportConfigs";
import {
  changesEditors,
  loadSettings,
  mergeSettings,
  type SettingsPatch,
} from "./record";
import { backgroundOf, isDarkTheme } from "./variants";

describe("settings record", () => {
  it("starts from the defaults with the optional keys absent", () => {
    const fresh = loadSettings(null);
    expect(fresh).toEqual(DEFAULT_SETTINGS);
    for (const key of ["exportConfigs", "inkFlip", "markupToolbarOrder"])
      expect(fresh).not.toHaveProperty(key);
  });

  it.each<[string, SettingsPatch, Partial<Settings>]>([
    [
      "autosave below the range",
      { autosaveMinutes: 0.4 },
      { autosaveMinutes: 1 },
    ],
    [
      "autosave above the range",
      { autosaveMinutes: 300 },
      { autosaveMinutes: 120 },
    ],
    [
      "autosave not a number",
      { autosaveMinutes: "10" as unknown as number },
      { autosaveMinutes: 5 },
    ],
    ["autosave NaN", { autosaveMinutes: Number.NaN }, { autosaveMinutes: 5 }],
    ["font size above the range", { fontSize: 50 }, { fontSize: 40 }],
    ["line height to its step", { lineHeight: 1.74 }, { lineHeight: 1.7 }],
    [
      "content width to its step",
      { contentWidth: 1234 },
      { contentWidth: 1230 },
    ],
    [
      "texture strength to its step",
      { bgTextureStrength: 7 },
      { bgTextureStrength: 5 },
    ],
    ["zoom to a whole percent", { zoom: 49.6 }, { zoom: 50 }],
    ["indentation within range", { indentation: 0 }, { indentation: 1 }],
    [
      "font size of the wrong type",
      { fontSize: "20" as unknown as number },
      { fontSize: 16 },
    ],
    [
      "unknown theme",
      { theme: "pink" as Settings["theme"] },
      { theme: "system" },
    ],
    [
      "bullets of the wrong count",
      { bulletSymbols: ["•"] },
      { bulletSymbols: DEFAULT_SETTINGS.bulletSymbols },
    ],
    [
      "recent files cut to ten",
      { recentFiles: Array.from({ length: 12 }, (_, i) => `/f${i}`) },
      {
        recentFiles: Array.from({ length: 10 }, (_, i) => `/f${i}`),
      },
    ],
    ["a valid choice", { keySound: "marble" }, { keySound: "marble" }],
  ])("holds %s to its rule", (_name, patch, expected) => {
    expect(mergeSettings(DEFAULT_SETTINGS, patch)).toMatchObject(expected);
  });

  it("keeps unknown keys and removes optional keys set to undefined", () => {
    const withFlip = mergeSettings(DEFAULT_SETTINGS, {
      inkFlip: "keep",
      futureKey: 3,
    });
    expect(withFlip).toMatchObject({ inkFlip: "keep", futureKey: 3 });
    expect(mergeSettings(withFlip, { inkFlip: undefined })).not.toHaveProperty(
      "inkFlip",
    );
  });

  it.each<[SettingsPatch, boolean]>([
    [{ fontSize: 20 }, false],
    [{ theme: "nord" }, false],
    [{ indentation: 2 }, true],
    // Spelling is drawn over the editors, which stay as they are.
    [{ spellcheck: false }, false],
    [{ autoPairAfterText: true }, true],
  ])("decides whether %o rebuilds the editors", (patch, rebuilds) => {
    expect(changesEditors(patch)).toBe(rebuilds);
  });

  it.each<[string, unknown, Partial<Settings>]>([
    [
      "an old default accent in any case",
      { accent: "#3574F0" },
      { accent: DEFAULT_ACCENT },
    ],
    ["another accent", { accent: "#ff0000" }, { accent: "#ff0000" }],
    ["autosave of 0", { autosaveMinutes: 0 }, { autosaveMinutes: 1 }],
    ["autosave of 500", { autosaveMinutes: 500 }, { autosaveMinutes: 120 }],
    ["no autosave", { fontSize: 12 }, { autosaveMinutes: 5, fontSize: 12 }],
    ["a record that is a list", [1, 2], { theme: "system" }],
  ])("loads a saved record with %s", (_name, saved, expected) => {
    expect(loadSettings(saved)).toMatchObject(expected);
  });

  it.each<[string, unknown, Partial<Settings>, string[]]>([
    [
      "recent files that are not a list",
      { recentFiles: "x" },
      { recentFiles: [] },
      ["recentFiles"],
    ],
    ["a theme of the wrong kind", { theme: 3 }, { theme: "system" }, ["theme"]],
    ["a font size as text", { fontSize: "20" }, { fontSize: 16 }, ["fontSize"]],
    [
      "an unknown choice",
      { keySound: "loud" },
      { keySound: "off" },
      ["keySound"],
    ],
    [
      "bullets of the wrong count",
      { bulletSymbols: ["•"] },
      { bulletSymbols: DEFAULT_SETTINGS.bulletSymbols },
      ["bulletSymbols"],
    ],
    [
      "autosave as text",
      { autosaveMinutes: "9" },
      { autosaveMinutes: 5 },
      ["autosaveMinutes"],
    ],
    ["a record that is a list", [1, 2], { theme: "system" }, ["settings"]],
    ["a font size out of range", { fontSize: 99 }, { fontSize: 40 }, []],
  ])(
    "repairs %s by its type on load and says so",
    (_name, saved, expected, repaired) => {
      const said: string[] = [];
      expect(loadSettings(saved, (key) => said.push(key))).toMatchObject(
        expected,
      );
      expect(said).toEqual(repaired);
    },
  );

  it("drops an optional key of the wrong kind on load", () => {
    const said: string[] = [];
    expect(
      loadSettings({ inkFlip: 1 }, (key) => said.push(key)),
    ).not.toHaveProperty("inkFlip");
    expect(said).toEqual(["inkFlip"]);
  });

  it("drops obsolete keys on load and keeps unknown ones", () => {
    const loaded = loadSettings({
      aiApiKey: "secret",
      imageStrategy: "x",
      laterKey: true,
    });
    expect(loaded).not.toHaveProperty("aiApiKey");
    expect(loaded).not.toHaveProperty("imageStrategy");
    expect(loaded).toHaveProperty("laterKey", true);
  });

  it("reads the background keys of the theme in effect", () => {
    const settings = mergeSettings(DEFAULT_SETTINGS, {
      bgTextureStrength: 20,
      bgTextureStrengthDark: 80,
      bgTintOnDark: true,
      bgTintDark: "#112233",
      bgTintStrength: 10,
    });
    expect(isDarkTheme("nord-dark", false)).toBe(true);
    expect(isDarkTheme("classic", true)).toBe(false);
    expect(isDarkTheme("system", true)).toBe(true);
    expect(backgroundOf(settings, false)).toEqual({
      textureStrength: 20,
      tintOn: false,
      tint: "#E8C27A",
      tintStrength: 10,
    });
    expect(backgroundOf(settings, true)).toEqual({
      textureStrength: 80,
      tintOn: true,
      tint: "#112233",
      tintStrength: 15,
    });
  });

  it("reads export configurations from the flat keys until a list is written", () => {
    const settings = mergeSettings(DEFAULT_SETTINGS, {
      exportPdfPageSize: "Letter",
      exportHtmlHead: "<meta>",
    });
    const [pdf, html] = exportConfigsOf(settings);
    expect(pdf).toMatchObject({
      id: "pdf",
      name: "PDF",
      format: "pdf",
      pageSize: "Letter",
      head: "",
    });
    expect(html).toMatchObject({
      id: "html",
      name: "HTML",
      format: "html",
      pageSize: "Letter",
      head: "<meta>",
    });

    const second = {
      ...newExportConfig("Wide", "pdf", 36),
      orientation: "landscape" as const,
      margins: "wide" as const,
    };
    expect(second.id).toBe("cfg-10");
    // The first PDF configuration deleted: the second one's page values become the flat ones.
    const written = mergeSettings(
      settings,
      exportConfigsPatch([html!, second]),
    );
    expect(written).toMatchObject({
      exportPdfOrientation: "landscape",
      exportPdfPageSize: "A4",
      exportPdfMargins: "wide",
      exportHtmlHead: "<meta>",
    });
    expect(exportConfigsOf(written)).toEqual([html, second]);
  });
});
