/** The icon of a code language as a menu or list shows it. */
import { useEffect, useState } from "react";
import { withLanguageIconUrl } from "../../editor/languageIcons";

export function LanguageIcon({ name }: { readonly name: string }) {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    withLanguageIconUrl(name, (drawn) => {
      if (live) setUrl(drawn);
    });
    return () => {
      live = false;
    };
  }, [name]);
  // Same box before and after drawing, so the row does not shift.
  if (url === null) return <span className="qy-lang-icon" data-lang={name} />;
  return (
    <img
      className="qy-lang-icon"
      data-lang={name}
      src={url}
      width={16}
      height={16}
      alt=""
      draggable={false}
    />
  );
}
