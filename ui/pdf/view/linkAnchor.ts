/** Anchors for the links of a PDF page: the system opener follows them, never the webview. */
import { showToast } from "../../controls/toast";
import { openUrl } from "../../shell/host/bridge";

/** Hands the address to the system's opener; the page itself never loads it. */
function openLink(url: string): void {
  openUrl(url).catch(() => showToast(`Could not open ${url}`));
}

/** An anchor over `box` (viewport pixels [x0, y0, x1, y1]) that hands `url` to the system opener when clicked. */
export function linkAnchor(
  url: string,
  box: readonly number[],
): HTMLAnchorElement {
  const [x0 = 0, y0 = 0, x1 = 0, y1 = 0] = box;
  const a = document.createElement("a");
  a.className = "qy-pdf-link";
  a.href = url;
  a.title = url;
  a.rel = "noopener noreferrer";
  a.style.left = `${Math.min(x0, x1)}px`;
  a.style.top = `${Math.min(y0, y1)}px`;
  a.style.width = `${Math.abs(x1 - x0)}px`;
  a.style.height = `${Math.abs(y1 - y0)}px`;
  const follow = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    if (event.type === "click") openLink(url);
  };
  a.addEventListener("click", follow);
  // A middle click would otherwise ask the webview for a window of its own.
  a.addEventListener("auxclick", follow);
  a.addEventListener("dragstart", (event) => event.preventDefault());
  return a;
}
