/** The table picker's size limits and the message for a size that breaks them. */
export const MAX_SIDE = 1000;
export const MAX_CELLS = 20000;

/** The problem with the typed rows and columns, or null when they can be inserted. */
export function tableSizeError(rows: string, columns: string): string | null {
  if (rows.trim() === "" || columns.trim() === "")
    return "Enter rows and columns.";
  const values = [rows, columns].map((text) =>
    /^\d+$/.test(text) ? Number(text) : NaN,
  );
  if (values.some((n) => !Number.isSafeInteger(n) || n < 1))
    return "Use positive whole numbers.";
  const [r, c] = values as [number, number];
  if (r > MAX_SIDE || c > MAX_SIDE) return "Use 1 to 1,000 rows and columns.";
  if (r * c > MAX_CELLS) return "Use 20,000 cells or fewer.";
  return null;
}

/** `value` moved by `step` within 1 to the largest side; text that is no number starts from 1. */
export function steppedSide(value: string, step: 1 | -1): string {
  const n = /^\d+$/.test(value) ? Number(value) : 1;
  return String(Math.max(1, Math.min(MAX_SIDE, n + step)));
}
