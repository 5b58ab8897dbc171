import { describe, expect, it } from "vitest";
import { pathOperators } from "./pathOperators";

type Pt = [number, number];

/** Points along the written path: every segment end and every curve's middle. */
function traced(ops: string): Pt[] {
  const points: Pt[] = [];
  let at: Pt = [0, 0];
  for (const line of ops.split("\n")) {
    const parts = line.split(" ");
    const op = parts.pop();
    const v = parts.map(Number);
    if (op === "m" || op === "l") at = [v[0]!, v[1]!];
    if (op === "c") {
      const [a, b, c, d, e, f] = v as [
        number,
        number,
        number,
        number,
        number,
        number,
      ];
      const mid = (p: number, q: number, r: number, s: number) =>
        0.125 * p + 0.375 * q + 0.375 * r + 0.125 * s;
      points.push([mid(at[0], a, c, e), mid(at[1], b, d, f)]);
      at = [e, f];
    }
    points.push(at);
  }
  return points;
}

describe("SVG path data as PDF operators", () => {
  it("writes a quadratic as the cubic through the same middle point", () => {
    const ops = pathOperators("M0 0Q50 100 100 0", 0, 0, 2);
    expect(ops).toBe("0 0 m\n33.33 66.67 66.67 66.67 100 0 c");
    // The quadratic's middle is (50, 50); a curve with its first control at the start would pass (56.25, 37.5).
    const [x, y] = traced(ops)[1]!;
    expect(x).toBeCloseTo(50, 2);
    expect(y).toBeCloseTo(50, 2);
  });

  it.each([
    [
      "circle of two relative half arcs",
      "M30 50a20 20 0 1 0 40 0a20 20 0 1 0 -40 0Z",
    ],
    [
      "arcs with a turned x-axis",
      "M30 50A20 20 45 0 1 70 50A20 20 45 1 1 30 50Z",
    ],
  ])("keeps every point of a %s on the circle", (_name, d) => {
    const points = traced(pathOperators(d, 0, 0, 2));
    expect(points.length).toBeGreaterThan(8);
    for (const [x, y] of points)
      expect(Math.hypot(x - 50, y - 50)).toBeCloseTo(20, 1);
  });

  it.each([
    ["sweep", "M0 0A10 10 0 0 1 20 0", -10],
    ["against the sweep", "M0 0A10 10 0 0 0 20 0", 10],
  ])("turns a half circle the SVG way (%s)", (_name, d, y) => {
    // Two quarter arcs: the first ends at the top or bottom of the circle.
    const [x, top] = traced(pathOperators(d, 0, 0, 2))[2]!;
    expect(x).toBeCloseTo(10, 2);
    expect(top).toBeCloseTo(y, 2);
  });

  it("moves points by the origin, follows relative commands and closes back to the start", () => {
    expect(
      pathOperators("M110 220h0.01m5 5l10 0v-10H100V200z", 100, 200, 2),
    ).toBe(
      [
        "10 20 m",
        "10.01 20 l",
        "15.01 25 m",
        "25.01 25 l",
        "25.01 15 l",
        "0 15 l",
        "0 0 l",
        "h",
      ].join("\n"),
    );
  });

  it("rounds to the decimals asked for", () => {
    expect(pathOperators("M1.26 -3.04L0.04 2", 0, 0, 1)).toBe(
      "1.3 -3 m\n0 2 l",
    );
    expect(pathOperators("M1.256 -3.004L0.004 2", 0, 0, 2)).toBe(
      "1.26 -3 m\n0 2 l",
    );
  });

  it.each([
    ["an unknown command", "M0 0S1 1 2 2"],
    ["numbers before any command", "10 10L5 5"],
    ["a command short of numbers", "M0 0L5"],
  ])("refuses %s rather than write part of it", (_name, d) => {
    expect(() => pathOperators(d, 0, 0, 2)).toThrow();
  });
});
