/** The window's one keeper of session-ink files, shared by start-up and the session writer. */
import { createSessionInkKeeper } from "../../ink";

export const sessionInkKeeper = createSessionInkKeeper();
