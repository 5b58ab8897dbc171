/**
 * The motion settings: the root carries `qy-no-motion` while animations are
 * disabled, or while the computer runs on battery or with Energy Saver on and
 * the matching setting asks for it. Battery and Energy Saver are only watched
 * while their setting is on.
 */
import { useEffect, useState } from "react";
import { NO_MOTION_CLASS } from "../controls/motion";
import { energySaver } from "../shell/host/bridge";

export const ENERGY_SAVER_POLL_MS = 15_000;

interface BatteryLike extends EventTarget {
  readonly charging: boolean;
}

type BatteryNavigator = Navigator & {
  getBattery?: () => Promise<BatteryLike>;
};

/** True while the battery is known and not charging; follows charging changes while `watch`. */
function useOnBattery(watch: boolean): boolean {
  const [onBattery, setOnBattery] = useState(false);
  useEffect(() => {
    if (!watch) return setOnBattery(false);
    const getBattery = (navigator as BatteryNavigator).getBattery;
    if (typeof getBattery !== "function") return;
    let battery: BatteryLike | null = null;
    let live = true;
    const read = () => {
      if (live && battery) setOnBattery(!battery.charging);
    };
    getBattery
      .call(navigator)
      .then((found) => {
        battery = found;
        read();
        found.addEventListener("chargingchange", read);
      })
      .catch(() => {
        // No battery information: the computer counts as plugged in.
      });
    return () => {
      live = false;
      battery?.removeEventListener("chargingchange", read);
    };
  }, [watch]);
  return onBattery;
}

/** The host's Energy Saver state, asked at once and every 15 s while `watch`. */
function useEnergySaver(watch: boolean): boolean {
  const [saving, setSaving] = useState(false);
  useEffect(() => {
    if (!watch) return setSaving(false);
    let live = true;
    const ask = () => {
      energySaver()
        .then((value) => {
          if (live) setSaving(value === true);
        })
        .catch(() => {
          // A failed question keeps the last answer.
        });
    };
    ask();
    const timer = setInterval(ask, ENERGY_SAVER_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [watch]);
  return saving;
}

export interface MotionSettings {
  readonly disableAnimations: boolean;
  readonly reduceMotionOnBattery: boolean;
  readonly reduceMotionOnEnergySaver: boolean;
}

/** Keeps the root's motion switch in step with the settings and the power state. */
export function useMotionSwitch(settings: MotionSettings): void {
  const onBattery = useOnBattery(settings.reduceMotionOnBattery);
  const energySaving = useEnergySaver(settings.reduceMotionOnEnergySaver);
  const off =
    settings.disableAnimations ||
    (settings.reduceMotionOnBattery && onBattery) ||
    (settings.reduceMotionOnEnergySaver && energySaving);
  useEffect(() => {
    document.documentElement.classList.toggle(NO_MOTION_CLASS, off);
  }, [off]);
}
