/**
 * Language names offered while a code fence is typed, each with its icon:
 * every name and alias of the language list, lower-cased, once each.
 */
import {
  autocompletion,
  type Completion,
  type CompletionContext,
  type CompletionResult,
} from "@codemirror/autocomplete";
import { markdownLanguage } from "@codemirror/lang-markdown";
import type { LanguageDescription } from "@codemirror/language";
import { languages } from "@codemirror/language-data";
import type { Extension } from "@codemirror/state";
import { languageIconImage } from "./languageIcons";

/** At most this many names are offered at once. */
export const MAX_FENCE_OPTIONS = 50;
const FENCE_PREFIX = /^(?:`{3}|~{3})([ \t]*)([\w+#.-]*)$/;

/** The lower-cased names and aliases of `descriptions`, sorted, without duplicates. */
export function fenceLanguageNames(
  descriptions: readonly Pick<LanguageDescription, "name" | "alias">[],
): string[] {
  const names = new Set<string>();
  for (const description of descriptions) {
    names.add(description.name.toLowerCase());
    for (const alias of description.alias) names.add(alias.toLowerCase());
  }
  return [...names].sort();
}

/** The names starting with the lower-cased `partial`, at most the allowed number. */
export function matchingFenceNames(
  names: readonly string[],
  partial: string,
): string[] {
  const wanted = partial.toLowerCase();
  const found: string[] = [];
  for (const name of names) {
    if (!name.startsWith(wanted)) continue;
    found.push(name);
    if (found.length === MAX_FENCE_OPTIONS) break;
  }
  return found;
}

let allNames: string[] | null = null;
let allOptions: Map<string, Completion> | null = null;

function optionOf(name: string): Completion {
  allOptions ??= new Map();
  let option = allOptions.get(name);
  if (!option) {
    option = { label: name, type: "language" };
    allOptions.set(name, option);
  }
  return option;
}

/** Offers language names after an opening fence on the caret's line. */
export function fenceCompletionSource(
  context: CompletionContext,
): CompletionResult | null {
  const line = context.state.doc.lineAt(context.pos);
  const before = line.text.slice(0, context.pos - line.from);
  const fence = FENCE_PREFIX.exec(before);
  if (!fence) return null;
  const [, space = "", partial = ""] = fence;
  if (space === "" && partial === "" && !context.explicit) return null;
  allNames ??= fenceLanguageNames(languages);
  return {
    from: context.pos - partial.length,
    options: matchingFenceNames(allNames, partial).map(optionOf),
    // Asked again on every keystroke (the list is short), so the 50 shown
    // are always the first that start with what was typed.
    filter: false,
  };
}

/** Completion in the Markdown editor: the fence language list, opening on typing. */
export function fenceCompletion(): Extension {
  return [
    markdownLanguage.data.of({ autocomplete: fenceCompletionSource }),
    autocompletion({
      activateOnTyping: true,
      icons: false,
      addToOptions: [
        {
          render: (completion) => languageIconImage(completion.label),
          position: 20,
        },
      ],
    }),
  ];
}
