/**
 * The settings window: a page that slides over the document area while the
 * UI flag `settingsOpen` is set, with a rail of sections, each section's
 * rows, and the nested pages for shortcuts and export configurations.
 */
import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type MouseEvent,
} from "react";
import { Icon, type IconName } from "../../controls/icons";
import { motionReduced } from "../../controls/motion";
import { useDocumentStore } from "../../shell/store";
import { AppearancePage } from "./AppearancePage";
import { EditorPage } from "./EditorPage";
import {
  deleteConfig,
  ExportConfigPage,
  ExportOverview,
  useExportConfigs,
} from "./ExportPages";
import { GeneralPage } from "./GeneralPage";
import { ShortcutsPage } from "./ShortcutsPage";
import { AboutPage, AccessibilityPage, ImagePage } from "./SmallPages";
import {
  closeSettings,
  SETTINGS_SECTION_EVENT,
  type SettingsSection,
} from "./openSettings";
import "../../styles/settings.css";

const SECTIONS: readonly {
  readonly name: SettingsSection;
  readonly icon: IconName;
}[] = [
  { name: "General", icon: "settings" },
  { name: "Appearance", icon: "color" },
  { name: "Editor", icon: "edit" },
  { name: "Accessibility", icon: "accessibility" },
  { name: "Image", icon: "picture" },
  { name: "Export", icon: "openInNewWindow" },
  { name: "About", icon: "info" },
];

type Nested =
  | { readonly kind: "shortcuts" }
  | { readonly kind: "export"; readonly id: string };
type NestedMotion = "forward" | "back-exit" | "back-enter" | null;

/** How long a press stays visible before the button acts. */
const DELAYED_CLICK_MS = 100;
const FORWARD_MS = 800;
const BACK_ENTER_MS = 333;

function backExitMs(nested: Nested | null) {
  return nested?.kind === "shortcuts" ? 333 : 167;
}

/** Alt+Left moves by word in a field or the editor, so there it does not close the settings. */
function takesTextKeys(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLElement &&
    (target.isContentEditable ||
      target.closest("input, textarea, .cm-editor") !== null)
  );
}

/** Moves the rail's pill to the current section: it stretches towards it, then settles. */
function usePill(section: SettingsSection, open: boolean) {
  const rail = useRef<HTMLElement>(null);
  const pill = useRef<HTMLSpanElement>(null);
  const placed = useRef(false);
  useLayoutEffect(() => {
    const bar = rail.current;
    const mark = pill.current;
    if (!bar || !mark || !open) return;
    const button = bar.querySelector<HTMLElement>(
      `[data-section="${section}"]`,
    );
    if (!button) return;
    const top = button.offsetTop + (button.offsetHeight - 16) / 2;
    const from =
      mark.getBoundingClientRect().top - bar.getBoundingClientRect().top;
    mark.getAnimations?.().forEach((animation) => animation.cancel());
    mark.style.transform = `translateY(${top}px)`;
    if (
      !placed.current ||
      motionReduced() ||
      typeof mark.animate !== "function"
    ) {
      placed.current = true;
      return;
    }
    const duration =
      parseFloat(
        getComputedStyle(document.documentElement).getPropertyValue(
          "--qy-dur-nav",
        ),
      ) * 1000 || 600;
    const span = Math.abs(top - from) + 16;
    const up = top < from;
    mark.animate(
      [
        {
          transform: `translateY(${from}px) scaleY(1)`,
          easing: "cubic-bezier(.9, .1, 1, .2)",
        },
        {
          transform: `translateY(${up ? top : from}px) scaleY(${span / 16})`,
          offset: 0.3,
          easing: "cubic-bezier(.1, .9, .2, 1)",
        },
        { transform: `translateY(${top}px) scaleY(1)` },
      ],
      { duration },
    );
  }, [section, open]);
  return { rail, pill };
}

/**
 * Holds back a click on an enabled button and replays it 100 ms later, so the
 * press is seen; marked buttons act at once.
 */
function useDelayedClicks() {
  const replaying = useRef(new WeakSet<HTMLButtonElement>());
  return useCallback((event: MouseEvent) => {
    const button = (event.target as Element).closest("button");
    if (
      !button ||
      button.disabled ||
      button.hasAttribute("data-qy-suppress-delayed-click") ||
      // A drop-down opens at once; its choice is what takes effect.
      button.getAttribute("aria-haspopup") === "listbox"
    )
      return;
    if (replaying.current.has(button)) {
      replaying.current.delete(button);
      return;
    }
    event.preventDefault();
    event.stopPropagation();
    setTimeout(() => {
      if (!button.isConnected || button.disabled) return;
      replaying.current.add(button);
      button.click();
    }, DELAYED_CLICK_MS);
  }, []);
}

/**
 * Marks the root while open (and once visited), remembers the focus on
 * opening and focuses Back, and gives the focus back once the document area
 * is shown again.
 */
function useOpening(open: boolean) {
  const previous = useRef<HTMLElement | null>(null);
  useEffect(() => {
    const root = document.documentElement.classList;
    root.toggle("settings-open", open);
    if (open) {
      root.add("settings-visited");
      previous.current = document.activeElement as HTMLElement | null;
      document.querySelector<HTMLElement>(".qy-settings-back")?.focus();
    } else if (previous.current) {
      if (previous.current.isConnected) previous.current.focus();
      previous.current = null;
    }
  }, [open]);
}

export function SettingsWindow() {
  const open = useDocumentStore((state) => state.ui.settingsOpen);
  const [visited, setVisited] = useState(open);
  const [section, setSection] = useState<SettingsSection>("General");
  const [nested, setNested] = useState<Nested | null>(null);
  const [motion, setMotion] = useState<NestedMotion>(null);
  const motionTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const configs = useExportConfigs();
  const onClickCapture = useDelayedClicks();
  const { rail, pill } = usePill(section, open && visited);
  useOpening(open);

  useEffect(() => {
    if (open) setVisited(true);
  }, [open]);

  const runMotion = useCallback(
    (next: NestedMotion, ms: number, then?: () => void) => {
      if (motionTimer.current) clearTimeout(motionTimer.current);
      const reduced = motionReduced();
      setMotion(reduced ? null : next);
      motionTimer.current = setTimeout(
        () => {
          motionTimer.current = null;
          setMotion(null);
          then?.();
        },
        reduced ? 0 : ms,
      );
    },
    [],
  );
  useEffect(
    () => () => {
      if (motionTimer.current) clearTimeout(motionTimer.current);
    },
    [],
  );

  const leaveNested = useCallback(() => {
    if (motionTimer.current) clearTimeout(motionTimer.current);
    setMotion(null);
    setNested(null);
  }, []);

  const openNested = (page: Nested) => {
    setNested(page);
    runMotion("forward", FORWARD_MS);
  };
  /** Slides the nested page out, runs `change`, and slides the overview back in. */
  const goBack = (change?: () => void) => {
    runMotion("back-exit", backExitMs(nested), () => {
      change?.();
      setNested(null);
      runMotion("back-enter", BACK_ENTER_MS);
    });
  };

  const choose = useCallback(
    (name: SettingsSection) => {
      setSection(name);
      leaveNested();
    },
    [leaveNested],
  );

  useEffect(() => {
    const onSection = (event: Event) => {
      const name = (event as CustomEvent<unknown>).detail;
      if (SECTIONS.some((each) => each.name === name))
        choose(name as SettingsSection);
    };
    window.addEventListener(SETTINGS_SECTION_EVENT, onSection);
    return () => window.removeEventListener(SETTINGS_SECTION_EVENT, onSection);
  }, [choose]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (
        event.altKey &&
        !event.ctrlKey &&
        !event.shiftKey &&
        !event.metaKey &&
        event.key === "ArrowLeft" &&
        !takesTextKeys(event.target)
      ) {
        event.preventDefault();
        closeSettings();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  const config =
    nested?.kind === "export"
      ? configs.find((each) => each.id === nested.id)
      : undefined;
  const nestedName =
    nested?.kind === "shortcuts" ? "Shortcuts" : config ? config.name : null;
  const hasBreadcrumb = section === "General" || section === "Export";

  let body;
  if (nested?.kind === "shortcuts" && section === "General")
    body = <ShortcutsPage />;
  else if (config && section === "Export")
    body = (
      <ExportConfigPage
        config={config}
        onDelete={() => goBack(() => deleteConfig(config.id))}
      />
    );
  else if (section === "General")
    body = (
      <GeneralPage openShortcuts={() => openNested({ kind: "shortcuts" })} />
    );
  else if (section === "Appearance") body = <AppearancePage />;
  else if (section === "Editor") body = <EditorPage />;
  else if (section === "Accessibility") body = <AccessibilityPage />;
  else if (section === "Image") body = <ImagePage />;
  else if (section === "Export")
    body = (
      <ExportOverview openConfig={(id) => openNested({ kind: "export", id })} />
    );
  else body = <AboutPage />;

  return (
    <div
      className="qy-settings"
      role="region"
      aria-label="Settings"
      aria-hidden={!open}
      inert={!open}
      onClickCapture={onClickCapture}
    >
      {visited && (
        <>
          <nav
            className="qy-settings-nav"
            aria-label="Settings sections"
            ref={rail}
          >
            <span className="qy-settings-pill" ref={pill} aria-hidden="true" />
            {SECTIONS.map(({ name, icon }) => (
              <button
                key={name}
                type="button"
                className={
                  name === section
                    ? "qy-settings-nav-btn active"
                    : "qy-settings-nav-btn"
                }
                data-section={name}
                aria-current={name === section ? "page" : undefined}
                data-qy-suppress-delayed-click=""
                onClick={() => choose(name)}
              >
                <Icon name={icon} />
                <span>{name}</span>
              </button>
            ))}
          </nav>
          <div className="qy-settings-content">
            <h2 className="qy-settings-heading">
              {hasBreadcrumb && nestedName ? (
                <>
                  <button
                    type="button"
                    className="qy-breadcrumb-root"
                    data-qy-suppress-delayed-click=""
                    onClick={() => goBack()}
                  >
                    {section}
                  </button>
                  <Icon name="chevronRight" className="qy-breadcrumb-chevron" />
                  <span>{nestedName}</span>
                </>
              ) : (
                section
              )}
            </h2>
            <div
              className="qy-settings-page"
              data-motion={motion ?? undefined}
              data-nested={nested ? nested.kind : undefined}
              key={`${section}-${nested ? "nested" : "top"}`}
            >
              {body}
            </div>
          </div>
        </>
      )}
    </div>
  );
}
