/** The table model, its written forms and the table widget. */
export * from "./tableModel";
export { readTableSource, writeTableSource } from "./tableSource";
export { readHtmlTable, readTableElement, writeHtmlTable } from "./htmlForm";
export { readPipeTable, writePipeTable, splitPipeRow } from "./pipeForm";
export { cellToHtml, cellMarkdown } from "./cellHtml";
