// The board exports (JSON and PNG) of the vault.
export { exportBoardJson, exportBoardPng } from "./exports";
