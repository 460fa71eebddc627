import { test } from "node:test";
import fs from "node:fs";
import { By } from "selenium-webdriver";
import { sleep, startTessivo } from "../lib/tessivo.mjs";
test("debug", async () => {
  const app = await startTessivo({ env: { WEBKIT_DISABLE_DMABUF_RENDERER: "1" } });
  try {
    const d = app.driver;
    await sleep(1500);
    await (await d.findElements(By.css(".tvo-hero-kind")))[0].click();
    await sleep(1000);
    await d.actions().sendKeys("n").perform();
    await sleep(800);
    console.log(await d.executeScript("const a=document.activeElement; const w=document.querySelector('.react-flow__node'); return a.tagName+' '+a.className+' | fields='+document.querySelectorAll('.tvo-node-field').length+' vis='+(w&&getComputedStyle(w).visibility)"));
    fs.writeFileSync("/tmp/wsdbg/after-n.png", Buffer.from(await d.takeScreenshot(), "base64"));
  } finally { await app.stop(); }
});
