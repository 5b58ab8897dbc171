/** Content ids of source PDFs: the first 16 bytes of the SHA-256 digest, as lowercase hex. */

export const SOURCE_ID = /^[0-9a-f]{32}$/;

export async function hashBytes(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(
    await crypto.subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>),
  );
  let hex = "";
  for (let i = 0; i < 16; i++) hex += digest[i]!.toString(16).padStart(2, "0");
  return hex;
}

/** The file name of a kept copy: the id with anything unusual replaced. */
export function keptCopyName(id: string): string {
  return `${id.replace(/[^A-Za-z0-9_-]/g, "_")}.pdf`;
}
