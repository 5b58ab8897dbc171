/**
 * Natural sizes of images an export must lay out, measured by loading them a
 * few at a time, each given up after a time-out.
 */
import type { NaturalSize } from "../editor/images/naturalSizes";

const TIMEOUT_MS = 5000;
const AT_ONCE = 4;

/** The natural size of the image at `url`, or null when it fails or takes too long. */
export function measureImage(url: string): Promise<NaturalSize | null> {
  return new Promise((resolve) => {
    const image = new Image();
    const done = (size: NaturalSize | null) => {
      clearTimeout(timer);
      image.onload = image.onerror = null;
      image.removeAttribute("src");
      resolve(size);
    };
    const timer = setTimeout(() => done(null), TIMEOUT_MS);
    image.onload = () =>
      done(
        image.naturalWidth > 0 && image.naturalHeight > 0
          ? { width: image.naturalWidth, height: image.naturalHeight }
          : null,
      );
    image.onerror = () => done(null);
    image.src = url;
  });
}

/** Sizes of `urls` that loaded, keyed by URL. */
export async function measureImages(
  urls: readonly string[],
): Promise<Map<string, NaturalSize>> {
  const sizes = new Map<string, NaturalSize>();
  let next = 0;
  const worker = async () => {
    while (next < urls.length) {
      const url = urls[next++]!;
      const size = await measureImage(url);
      if (size) sizes.set(url, size);
    }
  };
  await Promise.all(Array.from({ length: AT_ONCE }, worker));
  return sizes;
}
