import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { errorText, invoke } from "../platform/ipc";

// Placeholder entry until the application root lands.
function Boot() {
  const [status, setStatus] = useState("…");
  useEffect(() => {
    invoke("get_whisper_model_status", {})
      .then((s) => setStatus(JSON.stringify(s)))
      .catch((e) => setStatus(errorText(e)));
  }, []);
  return <div id="boot-status">{status}</div>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <Boot />
  </StrictMode>,
);
