/**
 * The page's entry script. The same page is the application window and, with
 * the query key `ghost`, the drag ghost of a tab.
 */
import { createRoot } from "react-dom/client";
import { blockReloadKeys } from "./reloadKeys";
import "../styles/base.css";

async function boot() {
  blockReloadKeys(window);
  const container = document.getElementById("root");
  if (!container) throw new Error("The page has no #root element");
  const root = createRoot(container);
  const query = new URLSearchParams(window.location.search);

  if (query.has("ghost")) {
    const { TabGhost } = await import("./TabGhost");
    document.body.classList.add("qy-ghost");
    root.render(<TabGhost query={query} />);
    return;
  }

  const [{ App }, { Tooltip }, { installOverlayScrollbars }] =
    await Promise.all([
      import("./App"),
      import("../controls/Tooltip"),
      import("./overlayScrollbars"),
    ]);
  installOverlayScrollbars();
  root.render(
    <>
      <App />
      <Tooltip />
    </>,
  );
}

boot().catch((error: unknown) => console.error("Failed to start", error));
