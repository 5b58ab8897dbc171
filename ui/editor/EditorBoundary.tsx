/**
 * Keeps a fault of one editor inside its tab. A failing editor is built
 * again as plain source with a notice; when even that fails, the note's
 * text is shown read-only. The rest of the window stays usable either way,
 * and the tab's text stays in the store.
 */
import { Component, type ErrorInfo, type ReactNode } from "react";

interface FaultBoundaryProps {
  /** A new value (the editor epoch) tries the children again. */
  readonly resetKey: number;
  readonly fallback: ReactNode;
  readonly message: string;
  readonly children: ReactNode;
}

interface FaultBoundaryState {
  readonly failed: boolean;
  readonly resetKey: number;
}

/** Shows `fallback` instead of children that failed, until `resetKey` changes. */
class FaultBoundary extends Component<FaultBoundaryProps, FaultBoundaryState> {
  override state: FaultBoundaryState = {
    failed: false,
    resetKey: this.props.resetKey,
  };

  static getDerivedStateFromError(): Partial<FaultBoundaryState> {
    return { failed: true };
  }

  static getDerivedStateFromProps(
    props: FaultBoundaryProps,
    state: FaultBoundaryState,
  ): Partial<FaultBoundaryState> | null {
    return props.resetKey === state.resetKey
      ? null
      : { failed: false, resetKey: props.resetKey };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error(this.props.message, error, info.componentStack);
  }

  override render() {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}

export const PLAIN_NOTICE =
  "This note could not be shown with its preview, so it is open as plain source.";
export const TEXT_NOTICE =
  "This note could not be opened in the editor; its text is shown read-only.";

export interface EditorBoundaryProps {
  /** The note's text, shown read-only when no editor can be built. */
  readonly text: string;
  /** A new value (the editor epoch) tries the full editor again. */
  readonly resetKey: number;
  /** The editor, plain when `plain` is true. */
  readonly render: (plain: boolean) => ReactNode;
}

export function EditorBoundary({
  text,
  resetKey,
  render,
}: EditorBoundaryProps) {
  const notice = (message: string) => (
    <div className="qy-editor-notice" role="alert">
      {message}
    </div>
  );
  const textOnly = (
    <div className="qy-editor-fallback">
      {notice(TEXT_NOTICE)}
      <pre className="qy-editor-text">{text}</pre>
    </div>
  );
  const plain = (
    <FaultBoundary
      resetKey={resetKey}
      fallback={textOnly}
      message="Editor failed again; showing the note's text read-only"
    >
      <div className="qy-editor-fallback">
        {notice(PLAIN_NOTICE)}
        {render(true)}
      </div>
    </FaultBoundary>
  );
  return (
    <FaultBoundary
      resetKey={resetKey}
      fallback={plain}
      message="Editor failed; showing the note as plain source"
    >
      {render(false)}
    </FaultBoundary>
  );
}
