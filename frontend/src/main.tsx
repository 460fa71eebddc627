// The page's entry: the font stacks lose the faces this machine lacks before any text is laid
// out, then the start-up screen goes up and the start-up reads begin at once; both
// happen while the application's own code loads, and with it a graph board's code when
// start-up is about to show one.
import "@xyflow/react/dist/style.css";
import "../app/theme/theme.css";
import "../ui/ui.css";
import "../app/chrome/chrome.css";
import "../app/home/home.css";
import "../graph/canvas/canvas.css";
import "../app/theme/ambient.css";
import { drawStartingScreen } from "../app/root/startingScreen";
import { dropMissingFaces } from "../app/theme/fontStacks";
import { preloadRestoredBoard } from "../app/workspace/liveCanvasLazy";
import { beginStartupReads } from "../app/workspace/startupReads";

dropMissingFaces(document.documentElement);
drawStartingScreen(document.getElementById("root")!);
const reads = beginStartupReads();
void import("./mount");
preloadRestoredBoard(reads);
