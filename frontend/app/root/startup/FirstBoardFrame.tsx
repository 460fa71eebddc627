// The frame of a graph board at start-up (tab bar, log column, empty canvas), as markup made
// when the front end is built: the page's entry fills it with the restored board's tabs and
// nodes and draws it before the application's code has loaded (./restoredBoard).
import { renderToStaticMarkup } from "react-dom/server";
import type { BoardMeta } from "../../../model/types";
import { SidebarLayout } from "../../chrome/SidebarLayout";
import { TabBar } from "../../chrome/TabBar";
import { FIRST_BOARD_DOTS, PROTO_TAB_KINDS, protoTabName } from "./restoredBoard";

export { FIRST_BOARD_TEMPLATE } from "./restoredBoard";

const noop = () => {};
const FILL = { position: "absolute", width: "100%", height: "100%", top: 0, left: 0 } as const;

/** One tab of each kind, for the entry to copy per open tab. */
const PROTO_TABS: BoardMeta[] = PROTO_TAB_KINDS.map((kind) => ({ id: kind, name: protoTabName(kind), kind, createdAt: 0, updatedAt: 0 }));

function FirstBoardFrame() {
  return (
    <div className="tvo-app">
      <TabBar
        tabs={PROTO_TABS}
        activeBoardId={PROTO_TABS[0].id}
        showHome={false}
        recordingPhase="idle"
        isCelestial={false}
        aiStatus="loading"
        onHome={noop}
        onTabClick={noop}
        onTabClose={noop}
        onCloseOthers={noop}
        onCloseAll={noop}
        onDeleteFromVault={noop}
        onExportTab={noop}
        onDuplicate={noop}
        onRename={noop}
        onNewBoard={noop}
        onRetryRecording={noop}
        onExportJson={noop}
        onExportPng={noop}
        onOpenSettings={noop}
        onTogglePip={noop}
      />
      <main className="tvo-main">
        <SidebarLayout open onOpen={noop} sidebar={null}>
          {/* The canvas component's own elements, as it draws them, without their behaviour. */}
          <div className="tvo-canvas tvo-canvas-select">
            <div className="react-flow" style={{ width: "100%", height: "100%", overflow: "hidden", position: "relative", zIndex: 0 }}>
              <div className="react-flow__renderer" style={FILL}>
                <div className="react-flow__pane selection" style={FILL}>
                  <div className="react-flow__viewport xyflow__viewport react-flow__container">
                    <div className="react-flow__edges" />
                    <div className="react-flow__nodes" style={FILL} />
                  </div>
                </div>
              </div>
              <svg
                className="react-flow__background"
                style={{ ...FILL, ["--xy-background-color-props" as string]: "var(--canvas-bg)", ["--xy-background-pattern-color-props" as string]: "var(--canvas-dot)" }}
              >
                <pattern id={FIRST_BOARD_DOTS} patternUnits="userSpaceOnUse">
                  <circle className="react-flow__background-pattern dots" />
                </pattern>
                <rect x="0" y="0" width="100%" height="100%" fill={`url(#${FIRST_BOARD_DOTS})`} />
              </svg>
            </div>
          </div>
        </SidebarLayout>
      </main>
    </div>
  );
}

export function firstBoardMarkup(): string {
  return renderToStaticMarkup(<FirstBoardFrame />);
}
