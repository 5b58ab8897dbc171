/**
 * The tint colour picker: a hue and saturation disc (hue from the angle, 0°
 * at the top and clockwise; saturation from the distance to the centre), a
 * swatch, a hex field and a brightness slider.
 */
import { useState, type PointerEvent } from "react";
import { hexDigits, hexToHsv, hsvToHex, type Hsv } from "../colour";
import { Slider } from "./controls";

function pointOnDisc(element: HTMLElement, x: number, y: number) {
  const box = element.getBoundingClientRect();
  const radius = box.width / 2;
  const dx = x - (box.left + radius);
  const dy = y - (box.top + box.height / 2);
  const h = ((Math.atan2(dx, -dy) * 180) / Math.PI + 360) % 360;
  const s = radius > 0 ? Math.min(1, Math.hypot(dx, dy) / radius) : 0;
  return { h, s };
}

export function ColorWheel({
  value,
  onChange,
}: {
  readonly value: string;
  readonly onChange: (hex: string) => void;
}) {
  const hsv = hexToHsv(value);
  const [draft, setDraft] = useState<string | null>(null);
  const [held, setHeld] = useState(false);

  const pickAt = (event: PointerEvent<HTMLDivElement>) => {
    const { h, s } = pointOnDisc(
      event.currentTarget,
      event.clientX,
      event.clientY,
    );
    const next: Hsv = { h, s, v: hsv.v === 0 ? 1 : hsv.v };
    const hex = hsvToHex(next);
    if (hex !== value) onChange(hex);
  };
  const markerAngle = (hsv.h * Math.PI) / 180;
  return (
    <div className="qy-colorwheel">
      <div
        className="qy-colorwheel-disc"
        role="presentation"
        style={{ filter: `brightness(${Math.max(0.15, hsv.v)})` }}
        onPointerDown={(event) => {
          if (event.button !== 0) return;
          event.currentTarget.setPointerCapture?.(event.pointerId);
          setHeld(true);
          pickAt(event);
        }}
        onPointerMove={(event) => held && pickAt(event)}
        onPointerUp={() => setHeld(false)}
        onPointerCancel={() => setHeld(false)}
      >
        <span
          className="qy-colorwheel-marker"
          style={{
            left: `${50 + 50 * hsv.s * Math.sin(markerAngle)}%`,
            top: `${50 - 50 * hsv.s * Math.cos(markerAngle)}%`,
          }}
        />
      </div>
      <div className="qy-colorwheel-side">
        <span className="qy-colorwheel-swatch" style={{ background: value }} />
        <label className="qy-hex-field">
          <span aria-hidden="true">#</span>
          <input
            type="text"
            aria-label="Tint hex color"
            spellCheck={false}
            value={draft ?? value.slice(1).toUpperCase()}
            onChange={(event) => {
              const digits = hexDigits(event.target.value);
              setDraft(digits);
              if (digits.length === 6 && `#${digits}` !== value)
                onChange(`#${digits}`);
            }}
            onBlur={() => setDraft(null)}
          />
        </label>
        <Slider
          label="Brightness"
          value={Math.round(hsv.v * 100)}
          min={0}
          max={100}
          step={1}
          format={(percent) => `${percent}%`}
          onChange={(percent) =>
            onChange(hsvToHex({ ...hsv, v: percent / 100 }))
          }
        />
      </div>
    </div>
  );
}
