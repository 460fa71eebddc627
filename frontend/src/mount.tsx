// Renders the application into the entry page's root element.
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
