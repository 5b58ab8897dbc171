/** Content ids of source PDFs. */

/** The first 16 bytes of the SHA-256 digest, as 32 lowercase hexadecimal characters. */
export async function hashBytes(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest(
    "SHA-256",
    bytes as Uint8Array<ArrayBuffer>,
  );
  return [...new Uint8Array(digest, 0, 16)]
    .map((b) => b.toString(16).padStart(2, "0"))
    .join("");
}

/** The file name of a kept copy: the id with anything unusual replaced. */
export function keptCopyName(id: string): string {
  return `${id.replace(/[^A-Za-z0-9_-]/g, "_")}.pdf`;
}
