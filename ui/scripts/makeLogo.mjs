// Draws public/logo.png: a 64 x 64 accent-blue rounded square with a white "Q"
// ring. Run with `node scripts/makeLogo.mjs` after changing the drawing.
import { writeFileSync } from "node:fs";
import { crc32, deflateSync } from "node:zlib";

const SIZE = 64;
const ACCENT = [0x00, 0x67, 0xc0];

/** Coverage of one pixel by the logo, 0..1, sampled 4 x 4 for smooth edges. */
function coverage(px, py, inside) {
  let hits = 0;
  for (let sy = 0; sy < 4; sy++) {
    for (let sx = 0; sx < 4; sx++) {
      if (inside(px + (sx + 0.5) / 4, py + (sy + 0.5) / 4)) hits++;
    }
  }
  return hits / 16;
}

function inRoundedSquare(x, y) {
  const r = 14;
  const cx = Math.min(Math.max(x, r), SIZE - r);
  const cy = Math.min(Math.max(y, r), SIZE - r);
  return (x - cx) ** 2 + (y - cy) ** 2 <= r * r;
}

function inQ(x, y) {
  const d = Math.hypot(x - 31, y - 30);
  const ring = d >= 12 && d <= 18;
  // The tail: a short thick stroke from the ring's lower right outwards.
  const t = (x - 36 + (y - 36)) / 2;
  const off = Math.abs(x - 36 - (y - 36)) / Math.SQRT2;
  const tail = t >= 0 && t <= 11 && off <= 3.2;
  return ring || tail;
}

const raw = Buffer.alloc(SIZE * (SIZE * 4 + 1));
for (let y = 0; y < SIZE; y++) {
  const row = y * (SIZE * 4 + 1);
  raw[row] = 0; // filter: none
  for (let x = 0; x < SIZE; x++) {
    const body = coverage(x, y, inRoundedSquare);
    const mark = coverage(x, y, inQ) * body;
    const i = row + 1 + x * 4;
    for (let c = 0; c < 3; c++) {
      raw[i + c] = Math.round(ACCENT[c] * (1 - mark) + 255 * mark);
    }
    raw[i + 3] = Math.round(255 * body);
  }
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const typed = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(typed));
  return Buffer.concat([length, typed, crc]);
}

const header = Buffer.alloc(13);
header.writeUInt32BE(SIZE, 0);
header.writeUInt32BE(SIZE, 4);
header[8] = 8; // bit depth
header[9] = 6; // RGBA
const png = Buffer.concat([
  Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
  chunk("IHDR", header),
  chunk("IDAT", deflateSync(raw, { level: 9 })),
  chunk("IEND", Buffer.alloc(0)),
]);
writeFileSync(new URL("../public/logo.png", import.meta.url), png);
