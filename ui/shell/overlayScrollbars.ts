/**
 * Page-wide overlay scrollbars. Until they are drawn the page keeps the
 * webview's native scrollbars, so installing changes nothing yet and the
 * returned remover has nothing to remove.
 */
export function installOverlayScrollbars(): () => void {
  return () => {};
}
