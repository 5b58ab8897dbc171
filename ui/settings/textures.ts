/**
 * The writing-surface texture: an optional colour tint over a paper-like
 * image, written as a CSS image list. Crumpled paper is drawn on a canvas
 * from a seeded generator, so it looks the same on every start; the other
 * textures are SVG noise filters that keep only their darkest and lightest
 * specks.
 */
import type { TextureName } from "./defaults";
import type { Background } from "./variants";

export const TEXTURE_CHOICES: readonly {
  readonly value: TextureName;
  readonly label: string;
}[] = [
  { value: "none", label: "None" },
  { value: "paper", label: "Paper" },
  { value: "crumpled", label: "Crumpled paper" },
  { value: "coldpress", label: "Watercolor paper" },
  { value: "canvas", label: "Canvas board" },
  { value: "grain", label: "Fine grain" },
  { value: "linen", label: "Linen" },
];

const TRANSPARENT = "linear-gradient(transparent, transparent)";
const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

export function isHexColour(value: unknown): value is string {
  return typeof value === "string" && HEX_COLOUR.test(value);
}

/** A flat layer of the tint, or a transparent one when the tint is off or not a colour. */
export function tintLayer(background: Background): string {
  if (!background.tintOn || !isHexColour(background.tint)) return TRANSPARENT;
  const colour = `color-mix(in srgb, ${background.tint} ${Math.min(100, background.tintStrength)}%, transparent)`;
  return `linear-gradient(${colour}, ${colour})`;
}

/** How visible the texture's specks are at a strength in percent. */
export function textureOpacity(strength: number): number {
  return (0.45 * Math.min(100, strength)) / 100;
}

/** The generator of the crumpled texture: the same numbers in [0, 1) on every run. */
export function seededRandom(seed = 20261029): () => number {
  let state = seed >>> 0;
  return () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

export interface Facet {
  readonly points: readonly (readonly [number, number])[];
  readonly colour: "white" | "black";
  readonly alpha: number;
}

const CRUMPLED_SIZE = 480;
const LIGHT = [-0.5, -0.6, 0.62] as const;

type Point3 = readonly [number, number, number];

function shade(
  a: Point3,
  b: Point3,
  c: Point3,
  strength: number,
): Facet | null {
  const u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  const v = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
  let n = [
    u[1]! * v[2]! - u[2]! * v[1]!,
    u[2]! * v[0]! - u[0]! * v[2]!,
    u[0]! * v[1]! - u[1]! * v[0]!,
  ];
  if (n[2]! < 0) n = n.map((value) => -value);
  const length = Math.hypot(n[0]!, n[1]!, n[2]!);
  if (length === 0) return null;
  const k =
    (n[0]! * LIGHT[0] + n[1]! * LIGHT[1] + n[2]! * LIGHT[2]) / length - 0.62;
  if (Math.abs(k) < 0.03) return null;
  const points = [a, b, c].map(([x, y]) => [x, y] as const);
  return k > 0
    ? {
        points,
        colour: "white",
        alpha: Math.min(1, 1.2 * k) * strength * 0.7,
      }
    : { points, colour: "black", alpha: Math.min(1, -1.2 * k) * strength };
}

function crumpledLayer(
  random: () => number,
  n: number,
  depth: number,
  strength: number,
): Facet[] {
  const cell = CRUMPLED_SIZE / n;
  const grid: Point3[] = [];
  for (let i = 0; i < n * n; i++) {
    const dx = (random() * 2 - 1) * 0.4 * cell;
    const dy = (random() * 2 - 1) * 0.4 * cell;
    grid.push([dx, dy, random() * depth]);
  }
  const at = (x: number, y: number): Point3 => {
    const [dx, dy, h] = grid[(((y % n) + n) % n) * n + (((x % n) + n) % n)]!;
    return [x * cell + dx, y * cell + dy, h];
  };
  const facets: Facet[] = [];
  for (let y = -1; y <= n; y++) {
    for (let x = -1; x <= n; x++) {
      const [p00, p10, p01, p11] = [
        at(x, y),
        at(x + 1, y),
        at(x, y + 1),
        at(x + 1, y + 1),
      ];
      const triangles: [Point3, Point3, Point3][] =
        (x + y) % 2 === 0
          ? [
              [p00, p10, p11],
              [p00, p11, p01],
            ]
          : [
              [p00, p10, p01],
              [p10, p11, p01],
            ];
      for (const [a, b, c] of triangles) {
        const facet = shade(a, b, c, strength);
        if (facet) facets.push(facet);
      }
    }
  }
  return facets;
}

/** The shaded triangles of crumpled paper at opacity `a`: a coarse and a fine layer. */
export function crumpledFacets(a: number): Facet[] {
  const random = seededRandom();
  return [
    ...crumpledLayer(random, 5, 28, a),
    ...crumpledLayer(random, 12, 8, 0.6 * a),
  ];
}

const crumpledImages = new Map<number, string>();

function crumpledImage(a: number): string {
  const cached = crumpledImages.get(a);
  if (cached) return cached;
  const canvas = document.createElement("canvas");
  canvas.width = CRUMPLED_SIZE;
  canvas.height = CRUMPLED_SIZE;
  const context = canvas.getContext("2d");
  if (!context) return TRANSPARENT;
  for (const { points, colour, alpha } of crumpledFacets(a)) {
    context.fillStyle =
      colour === "white"
        ? `rgba(255,255,255,${alpha})`
        : `rgba(0,0,0,${alpha})`;
    context.beginPath();
    points.forEach(([x, y], index) =>
      index === 0 ? context.moveTo(x, y) : context.lineTo(x, y),
    );
    context.closePath();
    context.fill();
  }
  const image = `url("${canvas.toDataURL("image/png")}")`;
  crumpledImages.set(a, image);
  return image;
}

const LIGHTING = (scale: number) =>
  `<feDiffuseLighting surfaceScale='${scale}' lighting-color='#b5b5b5'><feDistantLight azimuth='235' elevation='45'/></feDiffuseLighting>`;
const NOISE = (frequency: string, octaves: number, result = "") =>
  `<feTurbulence type='fractalNoise' baseFrequency='${frequency}' numOctaves='${octaves}' seed='7' stitchTiles='stitch'${result ? ` result='${result}'` : ""}/>`;
const AVERAGE =
  "<feComposite in='a' in2='b' operator='arithmetic' k2='0.5' k3='0.5'/>";
const DESATURATE = "<feColorMatrix type='saturate' values='0'/>";

type SvgTexture = Exclude<TextureName, "none" | "crumpled">;

const NOISE_RECIPES: Readonly<Record<SvgTexture, string>> = {
  paper: NOISE("0.8", 3) + LIGHTING(1.2),
  coldpress: NOISE("0.07", 4) + LIGHTING(2.2),
  canvas:
    NOISE("0.7 0.05", 2, "a") +
    NOISE("0.05 0.7", 2, "b") +
    AVERAGE +
    LIGHTING(2.5),
  grain: NOISE("0.95", 1) + DESATURATE,
  linen:
    NOISE("0.9 0.012", 1, "a") +
    NOISE("0.012 0.9", 1, "b") +
    AVERAGE +
    DESATURATE,
};

/** Only the darkest specks, as pure black. */
const TO_BLACK =
  "<feColorMatrix type='matrix' values='0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 -4 0 0 0 1.84'/>";
/** Only the lightest specks, as pure white. */
const TO_WHITE =
  "<feColorMatrix type='matrix' values='0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 4 0 0 0 -2.16'/>";

/** The SVG tile of a noise texture at opacity `a`. */
export function textureSvg(texture: SvgTexture, a: number): string {
  const size = texture === "coldpress" ? 400 : 240;
  const recipe = NOISE_RECIPES[texture];
  return (
    `<svg xmlns='http://www.w3.org/2000/svg' width='${size}' height='${size}'>` +
    `<filter id='dark' x='0' y='0' width='100%' height='100%'>${recipe}${TO_BLACK}</filter>` +
    `<filter id='light' x='0' y='0' width='100%' height='100%'>${recipe}${TO_WHITE}</filter>` +
    `<rect width='100%' height='100%' filter='url(#dark)' opacity='${a}'/>` +
    `<rect width='100%' height='100%' filter='url(#light)' opacity='${(0.7 * a).toFixed(3)}'/>` +
    "</svg>"
  );
}

/** The CSS image list for `--qy-texture`. */
export function textureValue(
  texture: TextureName,
  background: Background,
): string {
  const tint = tintLayer(background);
  const strength = background.textureStrength;
  if (texture === "none" || !(strength > 0)) return `${tint}, ${TRANSPARENT}`;
  const a = textureOpacity(strength);
  if (texture === "crumpled") return `${tint}, ${crumpledImage(a)}`;
  return `${tint}, url("data:image/svg+xml,${encodeURIComponent(textureSvg(texture, a))}")`;
}

/** The image of a texture at full strength without tint, as the texture menu shows it. */
export function texturePreview(texture: TextureName): string {
  return textureValue(texture, {
    textureStrength: 100,
    tintOn: false,
    tint: "",
    tintStrength: 0,
  });
}
