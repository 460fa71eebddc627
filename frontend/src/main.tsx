// The page's entry: the font stacks lose the faces this machine lacks before any text is laid
// out, then the empty vault's home view (when start-up lands on it) or the start-up screen goes
// up and the start-up reads begin at once. A graph board restored at start-up is drawn from its
// file as soon as the reads bring it; the application's own code loads after that, and with it
// a graph board's code when start-up is about to show one.
import "@xyflow/react/dist/style.css";
import "../app/theme/theme.css";
import "../ui/ui.css";
import "../app/chrome/chrome.css";
import "../app/home/home.css";
import "../graph/canvas/canvas.css";
import "../app/theme/ambient.css";
// Tako is in the drawn home view.
import "../ui/mascot/tako.css";
import { drawRestoredBoard, type DrawnBoard } from "../app/root/startup/restoredBoard";
import { drawFirstHome } from "../app/root/startup/firstView";
import { drawStartingScreen } from "../app/root/startup/startingScreen";
import { dropMissingFaces } from "../app/theme/fontStacks";
import { preloadRestoredBoard } from "../app/workspace/liveCanvasLazy";
import { beginStartupReads } from "../app/workspace/startupReads";

dropMissingFaces(document.documentElement);
const root = document.getElementById("root")!;
const drawn = drawFirstHome(root);
if (!drawn) drawStartingScreen(root);
const reads = beginStartupReads();
let mounting = false;
let drawnBoard: DrawnBoard | null = null;
const mount = () => {
  if (mounting) return;
  mounting = true;
  void import("./mount").then(({ mountApp }) => mountApp(root, drawn, drawnBoard));
};
// The application's code takes one long task to run; a drawn home view, or the restored graph
// board drawn from its file once the reads are in, is painted before it. A hidden window draws
// no frame, and the reads may be slow, so timers stand in: the page's own, as no module with the clock is loaded yet.
const afterFrame = () => {
  requestAnimationFrame(() => setTimeout(mount, 0));
  setTimeout(mount, 250);
};
// What the entry drew first, for whoever watches the page start.
const drewBoard = (board: boolean) => {
  document.documentElement.dataset.firstBoard = board ? "drawn" : "none";
  return board;
};
if (drawn) {
  drewBoard(false);
  afterFrame();
} else {
  drawRestoredBoard(reads, () => !mounting)
    .then((board) => drewBoard(!!(drawnBoard = board)), () => drewBoard(false))
    .then((board) => (board ? afterFrame() : mount()));
  setTimeout(mount, 600);
}
preloadRestoredBoard(reads);
