import { describe, expect, it } from "vitest";
import {
  crumpledFacets,
  seededRandom,
  textureOpacity,
  textureSvg,
  textureValue,
  tintLayer,
} from "./textures";

const plain = {
  textureStrength: 50,
  tintOn: false,
  tint: "#E8C27A",
  tintStrength: 15,
};

describe("textures", () => {
  it("draws crumpled paper the same on every run", () => {
    const first = seededRandom();
    expect([first(), first()]).toEqual([
      ((20261029 * 1664525 + 1013904223) % 2 ** 32) / 2 ** 32,
      expect.any(Number),
    ]);
    const facets = crumpledFacets(0.45);
    expect(crumpledFacets(0.45)).toEqual(facets);
    expect(facets.length).toBeGreaterThan(50);
    for (const facet of facets) {
      expect(facet.points).toHaveLength(3);
      expect(facet.alpha).toBeGreaterThan(0);
      expect(facet.alpha).toBeLessThanOrEqual(0.45);
    }
    expect(new Set(facets.map((facet) => facet.colour))).toEqual(
      new Set(["white", "black"]),
    );
  });

  it.each([
    [5, 0.0225],
    [50, 0.225],
    [100, 0.45],
    [150, 0.45],
  ])("gives strength %d an opacity of %d", (strength, opacity) => {
    expect(textureOpacity(strength)).toBeCloseTo(opacity, 10);
  });

  it("draws the light specks at 0.7 of the dark ones, to three decimals", () => {
    const svg = textureSvg("paper", textureOpacity(5));
    expect(svg).toContain("filter='url(#dark)' opacity='0.0225'");
    expect(svg).toContain("filter='url(#light)' opacity='0.016'");
    expect(svg).toContain("baseFrequency='0.8' numOctaves='3' seed='7'");
    expect(textureSvg("coldpress", 0.45)).toContain("width='400'");
  });

  it.each([
    [
      "a tint that is not a colour",
      { tintOn: true, tint: "red" },
      "transparent, transparent",
    ],
    ["the tint off", { tintOn: false }, "transparent, transparent"],
    [
      "the tint on",
      { tintOn: true, tint: "#112233", tintStrength: 30 },
      "color-mix(in srgb, #112233 30%, transparent)",
    ],
  ])("layers %s", (_name, change, expected) => {
    expect(tintLayer({ ...plain, ...change })).toContain(expected);
  });

  it("gives a flat tint with no texture, and no image at strength 0", () => {
    const tinted = { ...plain, tintOn: true, tint: "#112233" };
    expect(textureValue("none", tinted)).toBe(
      `${tintLayer(tinted)}, linear-gradient(transparent, transparent)`,
    );
    expect(
      textureValue("paper", { ...plain, textureStrength: 0 }),
    ).not.toContain("url(");
    expect(textureValue("linen", plain)).toMatch(
      /, url\("data:image\/svg\+xml,/,
    );
  });
});
