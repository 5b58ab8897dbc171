/** Bare web addresses in running text and the checks links and addresses share. */

const TOP_LEVEL = "(?:com|org|net|io|dev|co|edu|gov|app|ai)";
// An address ends in a character that is not punctuation closing a sentence.
const TAIL = "[^\\s<>()]*[^\\s<>().,;:!?'\"]";

export const ADDRESS_CANDIDATE = new RegExp(
  `(?:https?://|www\\.)${TAIL}|(?:[A-Za-z0-9-]+\\.)+${TOP_LEVEL}\\b(?:/(?:${TAIL})?)?`,
  "g",
);

const WEB_ADDRESS =
  /^(?:https?:\/\/)?(?:[a-z0-9-]+\.)+[a-z]{2,}(?::\d+)?(?:[/?#][^\s]*)?$/i;

/** Whether a link target or address may be decorated and opened. */
export function isValidTarget(target: string): boolean {
  return (
    WEB_ADDRESS.test(target) || /^(?:mailto:|#|\/|\.\/|\.\.\/)/i.test(target)
  );
}

export function withHttps(address: string): string {
  return /^https?:\/\//i.test(address) ? address : `https://${address}`;
}
