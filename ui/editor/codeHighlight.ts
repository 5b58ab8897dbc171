/** The syntax colour classes shared by code fences and code files. */
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import type { Extension } from "@codemirror/state";
import { tags as t } from "@lezer/highlight";

const codeClasses = HighlightStyle.define([
  { tag: t.keyword, class: "cmt-kw" },
  { tag: [t.string, t.special(t.string)], class: "cmt-str" },
  { tag: [t.number, t.bool, t.null], class: "cmt-num" },
  { tag: [t.comment, t.lineComment, t.blockComment], class: "cmt-cmt" },
  {
    tag: [
      t.function(t.variableName),
      t.function(t.propertyName),
      t.function(t.definition(t.variableName)),
    ],
    class: "cmt-fn",
  },
  { tag: [t.typeName, t.className, t.namespace], class: "cmt-type" },
  { tag: [t.propertyName, t.attributeName], class: "cmt-prop" },
  { tag: [t.operator, t.punctuation], class: "cmt-op" },
  { tag: [t.variableName, t.definition(t.variableName)], class: "cmt-var" },
]);

export function codeHighlighting(): Extension {
  return syntaxHighlighting(codeClasses);
}
