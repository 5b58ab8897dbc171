/** Appearance: theme, background texture and tint, canvas and split-view options. */
import { texturePreview, TEXTURE_CHOICES } from "../textures";
import { accentOf, THEME_CHOICES } from "../themes";
import { useDarkTheme } from "../useAppearance";
import { variantKey } from "../variants";
import { Select } from "../../controls/Select";
import { ColorWheel } from "./ColorWheel";
import { Expander, Group, Row, Slider, Toggle } from "./controls";
import { percent, useSetting } from "./useSetting";
import { useDocumentStore } from "../../shell/store";

function Background() {
  const dark = useDarkTheme();
  const [texture, setTexture] = useSetting("bgTexture");
  const [strength, setStrength] = useSetting(
    variantKey("bgTextureStrength", dark),
  );
  const [tintOn, setTintOn] = useSetting(variantKey("bgTintOn", dark));
  const [tint, setTint] = useSetting(variantKey("bgTint", dark));
  const [tintStrength, setTintStrength] = useSetting(
    variantKey("bgTintStrength", dark),
  );
  return (
    <Group title="Background">
      <Expander
        title="Texture"
        description="Adds a paper-like feel and an optional color tint to the writing surface"
        icon="picture"
        control={
          <Select
            label="Texture"
            value={texture}
            options={TEXTURE_CHOICES}
            preview={(value) => ({
              backgroundColor: "#ffffff",
              backgroundImage: texturePreview(value),
            })}
            onChange={setTexture}
          />
        }
      >
        <Row
          title="Strength"
          description={
            texture === "none"
              ? "Pick a texture first"
              : "How visible the texture is"
          }
        >
          <Slider
            label="Strength"
            value={strength}
            min={5}
            max={100}
            step={5}
            format={percent}
            disabled={texture === "none"}
            peek
            onChange={setStrength}
          />
        </Row>
        <Row
          title="Tint"
          description="Washes the surface with a color you pick. Light and dark themes each keep their own tint and strength"
        >
          <Toggle checked={tintOn} label="Tint" onChange={setTintOn} />
        </Row>
        {tintOn && (
          <>
            <Row
              title="Tint color"
              description="Drag on the wheel to pick a hue and how vivid it is"
            >
              <ColorWheel value={tint} onChange={setTint} />
            </Row>
            <Row title="Tint intensity" description="How strong the tint is">
              <Slider
                label="Tint intensity"
                value={tintStrength}
                min={5}
                max={60}
                step={1}
                format={percent}
                peek
                onChange={setTintStrength}
              />
            </Row>
          </>
        )}
      </Expander>
    </Group>
  );
}

export function AppearancePage() {
  const dark = useDarkTheme();
  const [theme, setTheme] = useSetting("theme");
  const [dim, setDim] = useSetting("dimInactivePanes");
  const [order] = useSetting("markupToolbarOrder");
  const [inkFlip, setInkFlip] = useSetting("inkFlip");
  const accent = accentOf(dark);
  return (
    <>
      <Group title="Theme">
        <Row title="Theme" description="Editor color theme" icon="color">
          <Select
            label="Theme"
            value={theme}
            options={THEME_CHOICES}
            onChange={setTheme}
          />
        </Row>
        <Row title="Accent color" description="Follows the light or dark theme">
          <span
            className="qy-accent-swatch"
            style={{ background: accent }}
            aria-hidden="true"
          />
          <span className="qy-accent-text">{accent}</span>
        </Row>
      </Group>
      <Background />
      <Group title="Canvas toolbar">
        <Row
          title="Toolbar order"
          description="Drag the markup toolbar buttons to reorder them"
        >
          <button
            type="button"
            className="qy-btn"
            disabled={order === undefined}
            onClick={() =>
              useDocumentStore
                .getState()
                .setSettings({ markupToolbarOrder: undefined })
            }
          >
            Reset toolbar order
          </button>
        </Row>
      </Group>
      <Group title="Canvas ink">
        <Row
          title="When theme changes"
          description="Show black ink as white (and white as black) on canvases that follow the theme"
        >
          <Select
            label="When theme changes"
            value={inkFlip ?? "ask"}
            options={[
              { value: "ask", label: "Ask" },
              { value: "flip", label: "Always flip" },
              { value: "keep", label: "Never flip" },
            ]}
            onChange={(value) =>
              setInkFlip(value === "ask" ? undefined : value)
            }
          />
        </Row>
      </Group>
      <Group title="Split view">
        <Row
          title="Dim unfocused panes in split view"
          description="Slightly fade the panes you are not working in split view"
        >
          <Toggle
            checked={dim}
            label="Dim unfocused panes in split view"
            onChange={setDim}
          />
        </Row>
      </Group>
    </>
  );
}
