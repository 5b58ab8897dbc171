import { cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { TabGhost } from "./TabGhost";

function renderGhost(query: string) {
  return render(<TabGhost query={new URLSearchParams(query)} />).container;
}

afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute("style");
});

describe("TabGhost", () => {
  it("draws the tab card with title, icon and dirty dot", () => {
    const page = renderGhost(
      "ghost=1&title=Notes.md&icon=%2Fassets%2Fmd.svg&dirty=1",
    );
    const card = page.querySelector(".qy-tab.qy-ghost-card.active");
    expect(
      card?.querySelector(".qy-tab-title > .qy-tab-title-text")?.textContent,
    ).toBe("Notes.md");
    const icon = card?.querySelector<HTMLImageElement>("img.qy-tab-icon");
    expect(icon?.getAttribute("src")).toBe("/assets/md.svg");
    expect(icon?.alt).toBe("");
    expect(icon?.draggable).toBe(false);
    expect(
      card?.querySelector(".qy-tab-dot")?.getAttribute("aria-hidden"),
    ).toBe("true");
  });

  it.each(["dirty=0", "dirty=", "dirty=true", ""])(
    "shows no dot for %j",
    (dirty) => {
      expect(
        renderGhost(`ghost=1&title=a&${dirty}`).querySelector(".qy-tab-dot"),
      ).toBeNull();
    },
  );

  it("leaves the icon source empty without an icon", () => {
    const icon =
      renderGhost("ghost=1").querySelector<HTMLImageElement>("img.qy-tab-icon");
    expect(icon?.src).toBe("");
  });

  it("copies the given colours into the root's variables and leaves the rest", () => {
    renderGhost("ghost=1&bg=%23101010&fg=rgb(1%2C2%2C3)&dim=&border=%23abcdef");
    const style = document.documentElement.style;
    expect(style.getPropertyValue("--qy-tab-active")).toBe("#101010");
    expect(style.getPropertyValue("--qy-text")).toBe("rgb(1,2,3)");
    expect(style.getPropertyValue("--qy-border")).toBe("#abcdef");
    expect(style.getPropertyValue("--qy-text-dim")).toBe("");
  });
});
