/** Opening the settings window, optionally on one of its sections. */
import { useDocumentStore } from "../../shell/store";

/** Window event whose detail names the section to show. */
export const SETTINGS_SECTION_EVENT = "qy:settings-section";

export type SettingsSection =
  | "General"
  | "Appearance"
  | "Editor"
  | "Accessibility"
  | "Image"
  | "Export"
  | "About";

/** Opens the settings; with a section (Help > About passes "About") shows that section. */
export function openSettings(section?: SettingsSection): void {
  useDocumentStore.getState().setUI("settingsOpen", true);
  if (section)
    window.dispatchEvent(
      new CustomEvent(SETTINGS_SECTION_EVENT, { detail: section }),
    );
}

export function closeSettings(): void {
  useDocumentStore.getState().setUI("settingsOpen", false);
}
