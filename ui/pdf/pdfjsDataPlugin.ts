/**
 * Ships the data PDF.js reads on demand with the built page: the packed
 * character maps (CJK and other predefined encodings), the standard fonts
 * (for PDFs that name a base font without embedding it), the WebAssembly
 * image decoders (JPEG 2000, JBIG2) and the CMYK colour profile, with their
 * licences. They keep their own names under `pdfjs/` because PDF.js asks
 * for them by name below a base URL.
 */
import { readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import type { Plugin } from "vite";

export const PDFJS_DATA_DIR = "pdfjs";
const FOLDERS = ["cmaps", "standard_fonts", "wasm", "iccs"] as const;

function pdfjsRoot(): string {
  const require = createRequire(import.meta.url);
  return path.dirname(require.resolve("pdfjs-dist/package.json"));
}

export function pdfjsAssets(): Plugin {
  return {
    name: "quillory-pdfjs-assets",
    apply: "build",
    generateBundle() {
      const root = pdfjsRoot();
      for (const folder of FOLDERS) {
        for (const name of readdirSync(path.join(root, folder))) {
          this.emitFile({
            type: "asset",
            fileName: `${PDFJS_DATA_DIR}/${folder}/${name}`,
            source: readFileSync(path.join(root, folder, name)),
          });
        }
      }
    },
  };
}
