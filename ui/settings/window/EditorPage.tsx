/** Editor: text layout, Markdown options and typing. */
import { useEffect, useRef, useState } from "react";
import { BULLET_SYMBOL_CHOICES, type KeySoundName } from "../defaults";
import { Select } from "../../controls/Select";
import { Expander, Group, NumberBox, Row, Slider, Toggle } from "./controls";
import { percent, useSetting } from "./useSetting";

/** How long the content width waits after the last change before it is stored. */
const CONTENT_WIDTH_STORE_MS = 90;

/**
 * The content width moves every open editor while the slider is dragged, by
 * their style alone; the setting is stored once the slider rests.
 */
function ContentWidth() {
  const [stored, store] = useSetting("contentWidth");
  const [live, setLive] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const frame = useRef<number | null>(null);
  const latest = useRef(stored);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    },
    [],
  );
  const commit = (value: number) => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
    store(value);
    setLive(null);
  };
  return (
    <Slider
      label="Content width"
      value={live ?? stored}
      min={400}
      max={3000}
      step={10}
      format={(value) => `${value}px`}
      peek
      onChange={(value) => {
        setLive(value);
        // At most one relayout of the editors per frame, however many moves it saw.
        if (frame.current === null)
          frame.current = requestAnimationFrame(() => {
            frame.current = null;
            for (const editor of document.querySelectorAll<HTMLElement>(
              ".qy-editor-scroll",
            ))
              editor.style.setProperty("--qy-content-w", `${latest.current}px`);
          });
        latest.current = value;
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => commit(value), CONTENT_WIDTH_STORE_MS);
      }}
      onCommit={commit}
    />
  );
}

function Bullets() {
  const [symbols, setSymbols] = useSetting("bulletSymbols");
  const options = BULLET_SYMBOL_CHOICES.map((symbol) => ({
    value: symbol,
    label: symbol,
  }));
  return (
    <Expander
      title="Bullet points"
      description="Symbol for each nesting level. Level 5 starts over at level 1"
    >
      {symbols.map((symbol, level) => (
        <Row key={level} title={`Bullet level ${level + 1}`}>
          <Select
            label={`Bullet level ${level + 1}`}
            value={symbol}
            options={options}
            onChange={(value) =>
              setSymbols(
                symbols.map((old, index) => (index === level ? value : old)),
              )
            }
          />
        </Row>
      ))}
    </Expander>
  );
}

function Autocomplete() {
  const [quotes, setQuotes] = useSetting("autoQuotes");
  const [brackets, setBrackets] = useSetting("autoBrackets");
  const [markdown, setMarkdown] = useSetting("autoMarkdown");
  const [afterText, setAfterText] = useSetting("autoPairAfterText");
  return (
    <Expander
      title="Autocomplete"
      description="Close quotes, brackets and Markdown tags as you type"
    >
      <Row title="Quotes">
        <Toggle checked={quotes} label="Quotes" onChange={setQuotes} />
      </Row>
      <Row title="Brackets">
        <Toggle checked={brackets} label="Brackets" onChange={setBrackets} />
      </Row>
      <Row title="Markdown tags">
        <Toggle
          checked={markdown}
          label="Markdown tags"
          onChange={setMarkdown}
        />
      </Row>
      <Row title="After text">
        <Toggle
          checked={afterText}
          label="After text"
          onChange={setAfterText}
        />
      </Row>
    </Expander>
  );
}

const SOUND_OPTIONS: readonly { value: KeySoundName; label: string }[] = [
  { value: "off", label: "Off" },
  { value: "thocky", label: "Thocky" },
  { value: "clanky", label: "Clanky" },
  { value: "marble", label: "Marble" },
  { value: "bubbly", label: "Bubbly" },
];

function TypingSound() {
  const [sound, setSound] = useSetting("keySound");
  const [volume, setVolume] = useSetting("keySoundVolume");
  return (
    <Expander
      title="Typing sound"
      description="Plays a mechanical keyboard click for each key you press in the editor"
      control={
        <Select
          label="Typing sound"
          value={sound}
          options={SOUND_OPTIONS}
          onChange={setSound}
        />
      }
    >
      <Row title="Volume" description="How loud each click is">
        <Slider
          label="Volume"
          value={volume}
          min={0}
          max={100}
          step={5}
          format={percent}
          onChange={setVolume}
        />
      </Row>
      <Row
        title="Try it"
        description={
          sound === "off" ? "Pick a sound first" : "Type here to hear the sound"
        }
      >
        <span className="qy-text">
          <input
            type="text"
            className="qy-text-input"
            aria-label="Try it"
            placeholder="Start typing..."
            data-keysound=""
          />
        </span>
      </Row>
    </Expander>
  );
}

export function EditorPage() {
  const [fontSize, setFontSize] = useSetting("fontSize");
  const [lineHeight, setLineHeight] = useSetting("lineHeight");
  const [indentation, setIndentation] = useSetting("indentation");
  const [caret, setCaret] = useSetting("caretSmoothing");
  const [spellcheck, setSpellcheck] = useSetting("spellcheck");
  return (
    <>
      <Group title="Text">
        <Expander
          title="Text layout"
          description="Font size, line height and content width"
          icon="edit"
        >
          <Row title="Font size" description="Default editor font size">
            <NumberBox
              value={fontSize}
              min={10}
              max={40}
              label="Font size"
              onChange={setFontSize}
            />
          </Row>
          <Row title="Line height" description="Editor line-height multiple">
            <NumberBox
              value={lineHeight}
              min={1}
              max={3}
              step={0.1}
              label="Line height"
              onChange={setLineHeight}
            />
          </Row>
          <Row
            title="Content width"
            description="Maximum width of editor content"
          >
            <ContentWidth />
          </Row>
        </Expander>
      </Group>
      <Group title="Markdown">
        <Row
          title="Default indentation"
          description="Spaces for quotes and lists"
        >
          <NumberBox
            value={indentation}
            min={1}
            max={8}
            label="Default indentation"
            onChange={setIndentation}
          />
        </Row>
        <Bullets />
        <Autocomplete />
      </Group>
      <Group title="Typing">
        <Row
          title="Smooth caret"
          description={
            caret === 0
              ? "Static caret, no glide"
              : "The caret glides as you type"
          }
        >
          <Slider
            label="Caret smoothing strength"
            value={caret}
            min={0}
            max={100}
            step={5}
            format={percent}
            onChange={setCaret}
          />
        </Row>
        <Row title="Spell check">
          <Toggle
            checked={spellcheck}
            label="Spell check"
            onChange={setSpellcheck}
          />
        </Row>
        <TypingSound />
      </Group>
    </>
  );
}
