/** General: startup, saving, default format, and the way to the shortcut page. */
import { Select } from "../../controls/Select";
import { Expander, Group, LinkRow, NumberBox, Row, Toggle } from "./controls";
import { useSetting } from "./useSetting";

export function GeneralPage({
  openShortcuts,
}: {
  readonly openShortcuts: () => void;
}) {
  const [restore, setRestore] = useSetting("restoreSession");
  const [autosave, setAutosave] = useSetting("autosaveEnabled");
  const [minutes, setMinutes] = useSetting("autosaveMinutes");
  const [format, setFormat] = useSetting("defaultFormat");
  return (
    <>
      <Group title="Startup">
        <Row
          title="Restore session on launch"
          description="Reopen tabs and unsaved buffers when you return"
        >
          <Toggle
            checked={restore}
            label="Restore session on launch"
            onChange={setRestore}
          />
        </Row>
      </Group>
      <Group title="Saving">
        <Expander
          title="Autosave"
          description="Automatically save changes to files that already have a saved location"
          icon="check"
          control={
            <Toggle
              checked={autosave}
              label="Autosave"
              onChange={setAutosave}
            />
          }
        >
          <Row
            title="Interval"
            description="Minutes between saves (1 to 120). Includes files in background tabs"
          >
            <NumberBox
              value={minutes}
              min={1}
              max={120}
              label="Interval"
              onChange={setMinutes}
            />
          </Row>
        </Expander>
        <Row title="Default format" description="Format for new documents">
          <Select
            label="Default format"
            value={format}
            options={[
              { value: "md", label: "Markdown (.md)" },
              { value: "txt", label: "Plain text (.txt)" },
            ]}
            onChange={setFormat}
          />
        </Row>
      </Group>
      <Group title="Custom">
        <LinkRow
          title="Shortcuts"
          description="Custom shortcuts"
          onOpen={openShortcuts}
        />
      </Group>
    </>
  );
}
