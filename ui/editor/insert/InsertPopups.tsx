/** Draws the table picker and the block options menu when an editor asks for them. */
import { useEffect, useState } from "react";
import { BlockOptionsMenu } from "./BlockOptionsMenu";
import {
  onBlockMenu,
  onTablePicker,
  type BlockMenuRequest,
  type TablePickerRequest,
} from "./insertRequests";
import { TablePicker } from "./TablePicker";

export function InsertPopups() {
  // Each request gets a fresh picker, even when one is open already.
  const [picker, setPicker] = useState<{
    request: TablePickerRequest;
    id: number;
  } | null>(null);
  const [blockMenu, setBlockMenu] = useState<BlockMenuRequest | null>(null);
  useEffect(() => {
    onTablePicker((request) =>
      setPicker((open) => ({ request, id: (open?.id ?? 0) + 1 })),
    );
    onBlockMenu(setBlockMenu);
    return () => {
      onTablePicker(null);
      onBlockMenu(null);
    };
  }, []);
  return (
    <>
      {picker && (
        <TablePicker
          key={picker.id}
          request={picker.request}
          onClose={() => setPicker(null)}
        />
      )}
      {blockMenu && (
        <BlockOptionsMenu
          request={blockMenu}
          onClose={() => setBlockMenu(null)}
        />
      )}
    </>
  );
}
