import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { Tooltip } from "./Tooltip";

let first: HTMLElement;
let second: HTMLElement;

beforeEach(() => {
  document.body.innerHTML =
    '<button id="first" title="Save"><span id="inner">S</span></button>' +
    '<button id="second" title="Close">X</button>';
  first = document.getElementById("first")!;
  second = document.getElementById("second")!;
  render(<Tooltip />);
});

afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
});

function expectTitle(element: HTMLElement, title: string) {
  expect(element.getAttribute("title")).toBe(title);
  expect(element.hasAttribute("data-tip")).toBe(false);
}

function expectParked(element: HTMLElement, title: string) {
  expect(element.getAttribute("data-tip")).toBe(title);
  expect(element.hasAttribute("title")).toBe(false);
}

describe("Tooltip", () => {
  it("parks the title of the element under the pointer, also from a child", () => {
    fireEvent.pointerOver(document.getElementById("inner")!);
    expectParked(first, "Save");
    expect(document.querySelector(".qy-tooltip")).toBeNull();
  });

  it("gives the previous element its title back when the pointer moves on", () => {
    fireEvent.pointerOver(first);
    fireEvent.pointerOver(second);
    expectTitle(first, "Save");
    expectParked(second, "Close");
  });

  it.each([
    ["a mouse press", () => fireEvent.mouseDown(document.body)],
    ["a key press", () => fireEvent.keyDown(document.body, { key: "a" })],
    ["the window losing focus", () => fireEvent.blur(window)],
  ])("restores the title on %s", (_name, trigger) => {
    fireEvent.pointerOver(first);
    trigger();
    expectTitle(first, "Save");
  });

  it("leaves an element that only carries data-tip as it is", () => {
    second.removeAttribute("title");
    second.setAttribute("data-tip", "Own tip");
    fireEvent.pointerOver(second);
    fireEvent.mouseDown(document.body);
    expect(second.getAttribute("data-tip")).toBe("Own tip");
    expect(second.hasAttribute("title")).toBe(false);
  });
});
