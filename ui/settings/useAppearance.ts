/**
 * The application root's appearance: the palette of the theme in effect, the
 * writing-surface texture and the motion switch, all on the document root.
 */
import { useEffect, useLayoutEffect } from "react";
import { useDocumentStore } from "../shell/store";
import { useMotionSwitch } from "./motionSwitch";
import { followSystemTheme, useSystemDark } from "./systemTheme";
import { textureValue } from "./textures";
import { applyPalette, effectivePalette, isDarkPalette } from "./themes";
import { backgroundOf } from "./variants";

/** Whether the theme in effect is dark, re-rendering on theme and system changes. */
export function useDarkTheme(): boolean {
  const theme = useDocumentStore((state) => state.settings.theme);
  return isDarkPalette(effectivePalette(theme, useSystemDark()));
}

export function useAppearance(): void {
  const settings = useDocumentStore((state) => state.settings);
  const systemDark = useSystemDark();
  const palette = effectivePalette(settings.theme, systemDark);
  const dark = isDarkPalette(palette);

  useEffect(() => followSystemTheme(), []);

  useLayoutEffect(() => {
    applyPalette(document.documentElement, palette);
  }, [palette]);

  const { textureStrength, tintOn, tint, tintStrength } = backgroundOf(
    settings,
    dark,
  );
  const texture = settings.bgTexture;
  useLayoutEffect(() => {
    document.documentElement.style.setProperty(
      "--qy-texture",
      textureValue(texture, { textureStrength, tintOn, tint, tintStrength }),
    );
  }, [texture, textureStrength, tintOn, tint, tintStrength]);

  useMotionSwitch(settings);
}
