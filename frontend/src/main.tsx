import "@xyflow/react/dist/style.css";
import "../app/theme/theme.css";
import "../ui/ui.css";
import "../app/chrome/chrome.css";
import "../app/home/home.css";
import "../graph/canvas/canvas.css";
import "../app/theme/ambient.css";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "../app/AppRoot";
import { registerLabelSimilarity } from "../graph/graphStore";
import { labelSimilarity } from "../text";

// Duplicate consolidation compares labels with the rule-based analysis.
registerLabelSimilarity(labelSimilarity);

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppRoot />
  </StrictMode>,
);
