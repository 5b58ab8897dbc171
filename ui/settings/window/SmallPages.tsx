/** Accessibility, Image and About. */
import { showError } from "../../controls/messages";
import { assetsRoot, openPath } from "../../shell/host/bridge";
import { Expander, Group, Row, Toggle } from "./controls";
import { useSetting } from "./useSetting";

export const APP_VERSION = "4.0.0";

export function AccessibilityPage() {
  const [disable, setDisable] = useSetting("disableAnimations");
  const [battery, setBattery] = useSetting("reduceMotionOnBattery");
  const [energy, setEnergy] = useSetting("reduceMotionOnEnergySaver");
  const [shapes, setShapes] = useSetting("pdfShowShapes");
  const [plain, setPlain] = useSetting("pdfPlainColors");
  return (
    <>
      <Group title="Motion">
        <Expander
          title="Disable Animations"
          description="Turn off motion across the app"
          icon="accessibility"
        >
          <Row
            title="Disable All Animations"
            description="Stop every transition and animation"
          >
            <Toggle
              checked={disable}
              label="Disable All Animations"
              onChange={setDisable}
            />
          </Row>
          <Row
            title="Reduce Motion on Battery"
            description="Turn animations off while unplugged"
          >
            <Toggle
              checked={battery}
              label="Reduce Motion on Battery"
              onChange={setBattery}
            />
          </Row>
          <Row
            title="Reduce Motion with Energy Saver"
            description="Turn animations off while Energy Saver is on"
          >
            <Toggle
              checked={energy}
              label="Reduce Motion with Energy Saver"
              onChange={setEnergy}
            />
          </Row>
        </Expander>
      </Group>
      <Group title="PDF Builder">
        <Row
          title="Show shapes"
          description="Mark each PDF's pages with its own shape"
        >
          <Toggle checked={shapes} label="Show shapes" onChange={setShapes} />
        </Row>
        <Row
          title="Turn off PDF background colors"
          description="Use a plain theme color for page cards instead of each PDF's color"
        >
          <Toggle
            checked={plain}
            label="Turn off PDF background colors"
            onChange={setPlain}
          />
        </Row>
      </Group>
    </>
  );
}

async function openAssetsFolder() {
  try {
    await openPath(await assetsRoot());
  } catch (error) {
    await showError("Could not open assets folder", error);
  }
}

export function ImagePage() {
  return (
    <Group title="Storage">
      <Row
        title="Image storage"
        description="Pasted and dropped images are kept in the assets folder where Quillory is installed, in a subfolder named after each document. Unsaved documents use Unsaved/Untitled-N and move over on first save"
      >
        <button
          type="button"
          className="qy-btn"
          onClick={() => void openAssetsFolder()}
        >
          Open assets folder
        </button>
      </Row>
    </Group>
  );
}

export function AboutPage() {
  return (
    <div className="qy-about">
      <img className="qy-about-logo" src="/logo.png" alt="" draggable={false} />
      <h3 className="qy-about-name">Quillory</h3>
      <p className="qy-about-version">Version {APP_VERSION}</p>
      <p className="qy-about-text">
        Write, draw and mark up in one place. Quillory edits Markdown and text
        with a live preview, opens PDFs and images for markup, and gives you an
        ink Canvas you can play back stroke by stroke. Your tabs and unsaved
        work are always there when you come back.
      </p>
    </div>
  );
}
