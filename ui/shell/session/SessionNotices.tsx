/**
 * The session's notices at the top of the window: a kept-aside session,
 * named so the user can find it, until dismissed; and a warning that stays
 * while session writes fail, since unsaved text would then not survive a
 * crash.
 */
import { dismissKeptAside, useSessionNotices } from "./sessionNotices";
import "../../styles/notices.css";

export function SessionNotices() {
  const { keptAside, writeError } = useSessionNotices();
  if (keptAside.length === 0 && writeError === null) return null;
  return (
    <div className="qy-notices">
      {writeError !== null && (
        <div className="qy-notice qy-notice-warning" role="alert">
          <span className="qy-notice-text">
            Unsaved changes are not being kept for the next start: the session
            could not be written. {writeError}
          </span>
        </div>
      )}
      {keptAside.length > 0 && (
        <div className="qy-notice" role="status">
          <span className="qy-notice-text">
            The saved session could not be read as it was, so it was kept aside
            as {keptAside.join(" and ")}.
          </span>
          <button
            type="button"
            className="qy-btn qy-notice-close"
            onClick={dismissKeptAside}
          >
            OK
          </button>
        </div>
      )}
    </div>
  );
}
