/**
 * The operating system's low-latency ink trail (the Web Ink API), asked for
 * once per ink layer when `qyTrail` is "1": after each pen move it is told
 * where the stroke has got to, so it can draw ahead of the page's frames.
 * Where the webview does not offer it, nothing happens.
 */

interface TrailPresenter {
  updateInkTrailStartPoint(
    event: PointerEvent,
    style: { color: string; diameter: number },
  ): void;
}

interface InkApi {
  requestPresenter(options: {
    presentationArea: Element;
  }): Promise<TrailPresenter>;
}

export function trailWanted(): boolean {
  try {
    return window.localStorage.getItem("qyTrail") === "1";
  } catch {
    return false;
  }
}

export class InkTrail {
  private presenter: Promise<TrailPresenter | null> | null = null;

  constructor(private readonly area: HTMLElement) {}

  /** Tells the trail the stroke's newest point; `diameter` in screen pixels. */
  update(event: PointerEvent, color: string, diameter: number): void {
    if (!trailWanted()) return;
    this.presenter ??= this.request();
    void this.presenter.then((presenter) => {
      try {
        presenter?.updateInkTrailStartPoint(event, {
          color,
          diameter: Math.max(1, diameter),
        });
      } catch {
        // An event the trail will not take (not trusted, already handled): the page draws it.
      }
    });
  }

  private async request(): Promise<TrailPresenter | null> {
    const ink = (navigator as { ink?: InkApi }).ink;
    if (!ink) return null;
    try {
      return await ink.requestPresenter({ presentationArea: this.area });
    } catch {
      return null;
    }
  }
}
