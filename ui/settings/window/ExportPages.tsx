/** Export: the overview with its configurations, and the page of one configuration. */
import { useState } from "react";
import { Dialog } from "../../controls/Dialog";
import { TextArea, TextField } from "../../controls/TextField";
import { useDocumentStore } from "../../shell/store";
import type { ExportConfig } from "../defaults";
import {
  exportConfigsOf,
  exportConfigsPatch,
  newExportConfig,
} from "../exportConfigs";
import { Select } from "../../controls/Select";
import { Group, LinkRow, Row, Toggle } from "./controls";
import { useSetting } from "./useSetting";

export function useExportConfigs(): readonly ExportConfig[] {
  const settings = useDocumentStore((state) => state.settings);
  return exportConfigsOf(settings);
}

function writeConfigs(configs: readonly ExportConfig[]) {
  useDocumentStore.getState().setSettings(exportConfigsPatch(configs));
}

const FORMAT_OPTIONS = [
  { value: "pdf", label: "PDF" },
  { value: "html", label: "HTML" },
] as const;

function AddConfigDialog({ onClose }: { readonly onClose: () => void }) {
  const [name, setName] = useState("");
  const [format, setFormat] = useState<"pdf" | "html">("pdf");
  const add = () => {
    if (name.trim() === "") return;
    const configs = exportConfigsOf(useDocumentStore.getState().settings);
    writeConfigs([...configs, newExportConfig(name.trim(), format)]);
    onClose();
  };
  return (
    <Dialog
      title="Add export configuration"
      onClose={onClose}
      onSubmit={add}
      className="qy-add-config"
      initialFocus={() =>
        document
          .querySelector<HTMLInputElement>(".qy-add-config input")
          ?.focus()
      }
      actions={
        <>
          <button
            type="submit"
            className="qy-btn qy-btn-primary"
            data-default=""
            data-qy-suppress-delayed-click=""
            disabled={name.trim() === ""}
          >
            Add
          </button>
          <button
            type="button"
            className="qy-btn"
            data-qy-suppress-delayed-click=""
            onClick={onClose}
          >
            Cancel
          </button>
        </>
      }
    >
      <TextField
        label="Name"
        value={name}
        onChange={(event) => setName(event.target.value)}
      />
      <div className="qy-text-group">
        <span className="qy-text-label">Export format</span>
        <Select
          label="Export format"
          value={format}
          options={FORMAT_OPTIONS}
          onChange={setFormat}
        />
      </div>
    </Dialog>
  );
}

export function ExportOverview({
  openConfig,
}: {
  readonly openConfig: (id: string) => void;
}) {
  const [openFolder, setOpenFolder] = useSetting("exportOpenFolder");
  const configs = useExportConfigs();
  const [adding, setAdding] = useState(false);
  return (
    <>
      <Group title="General">
        <Row
          title="Open the folder after export"
          description="Reveal completed file exports in File Explorer"
        >
          <Toggle
            checked={openFolder}
            label="Open the folder after export"
            onChange={setOpenFolder}
          />
        </Row>
      </Group>
      <Group title="Export configurations">
        <Row
          title="Add export configuration"
          description="Customize export format and style"
        >
          <button
            type="button"
            className="qy-btn qy-btn-primary"
            onClick={() => setAdding(true)}
          >
            Add
          </button>
        </Row>
        {configs.map((config) => (
          <LinkRow
            key={config.id}
            title={config.name}
            description={
              config.format === "pdf"
                ? "Page, orientation, and margin settings"
                : "Custom head and body additions"
            }
            onOpen={() => openConfig(config.id)}
          />
        ))}
      </Group>
      {adding && <AddConfigDialog onClose={() => setAdding(false)} />}
    </>
  );
}

export function ExportConfigPage({
  config,
  onDelete,
}: {
  readonly config: ExportConfig;
  readonly onDelete: () => void;
}) {
  const configs = useExportConfigs();
  const edit = (change: Partial<ExportConfig>) =>
    writeConfigs(
      configs.map((each) =>
        each.id === config.id ? { ...each, ...change } : each,
      ),
    );
  return (
    <Group title={config.name}>
      <Row title="Name">
        <TextField
          aria-label="Configuration name"
          value={config.name}
          onChange={(event) => edit({ name: event.target.value })}
        />
      </Row>
      <Row title="Export file type">
        <Select
          label="Export file type"
          value={config.format}
          options={FORMAT_OPTIONS}
          onChange={(format) => edit({ format })}
        />
      </Row>
      {config.format === "pdf" ? (
        <>
          <Row
            title="Direction"
            description="Page orientation used by the print dialog"
          >
            <Select
              label="Direction"
              value={config.orientation}
              options={[
                { value: "portrait", label: "Portrait" },
                { value: "landscape", label: "Landscape" },
              ]}
              onChange={(orientation) => edit({ orientation })}
            />
          </Row>
          <Row
            title="Page size"
            description="Paper size for PDF and print output"
          >
            <Select
              label="Page size"
              value={config.pageSize}
              options={[
                { value: "A4", label: "A4" },
                { value: "Letter", label: "Letter" },
                { value: "Legal", label: "Legal" },
              ]}
              onChange={(pageSize) => edit({ pageSize })}
            />
          </Row>
          <Row
            title="Margins"
            description="Whitespace around the exported document"
          >
            <Select
              label="Margins"
              value={config.margins}
              options={[
                { value: "normal", label: "Normal" },
                { value: "narrow", label: "Narrow" },
                { value: "wide", label: "Wide" },
              ]}
              onChange={(margins) => edit({ margins })}
            />
          </Row>
        </>
      ) : (
        <>
          <Row
            title="Extra Head"
            description="HTML or CSS inserted before the closing </head> tag"
            className="qy-setting-tall"
          >
            <TextArea
              aria-label="Extra Head"
              value={config.head}
              onChange={(event) => edit({ head: event.target.value })}
            />
          </Row>
          <Row
            title="Extra Body"
            description="HTML appended after the rendered Markdown"
            className="qy-setting-tall"
          >
            <TextArea
              aria-label="Extra Body"
              value={config.body}
              onChange={(event) => edit({ body: event.target.value })}
            />
          </Row>
        </>
      )}
      <Row title="Delete configuration">
        <button type="button" className="qy-btn" onClick={onDelete}>
          Delete
        </button>
      </Row>
    </Group>
  );
}

/** Removes a configuration, so the flat export keys follow the list's new first ones. */
export function deleteConfig(id: string) {
  const configs = exportConfigsOf(useDocumentStore.getState().settings);
  writeConfigs(configs.filter((config) => config.id !== id));
}
