/** KaTeX with its stylesheet, loaded on demand so notes without formulas start without it. */
import "katex/dist/katex.min.css";

export { default } from "katex";
