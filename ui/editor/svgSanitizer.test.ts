import { describe, expect, it } from "vitest";
import { sanitizeSvg } from "./svgSanitizer";

describe("diagram SVG sanitising", () => {
  it.each([
    [
      '<svg><g onclick="alert(1)"><rect onmouseover="x()"/></g></svg>',
      /\son\w+=/i,
    ],
    [
      '<svg><a href="javascript:alert(1)"><text>x</text></a></svg>',
      /javascript:/i,
    ],
    [
      '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>',
      /javascript:/i,
    ],
    ["<svg><script>alert(1)</script></svg>", /<script/i],
    [
      '<svg><foreignObject><div><img src=x onerror="alert(1)"></div></foreignObject></svg>',
      /foreignObject|<img|<div/i,
    ],
  ])("removes the live part of %s", (svg, live) => {
    expect(sanitizeSvg(svg)).not.toMatch(live);
  });

  it("keeps shapes, text and the diagram's style", () => {
    const clean = sanitizeSvg(
      '<svg id="qy-diagram-1" viewBox="0 0 10 10"><style>#qy-diagram-1 .node{fill:red}</style><g class="node"><rect width="5" height="5"/><text x="1">Start</text></g></svg>',
    );
    expect(clean).toContain("<style>");
    expect(clean).toContain("<rect");
    expect(clean).toContain("Start");
  });
});
