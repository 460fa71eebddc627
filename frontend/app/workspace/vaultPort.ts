// The vault operations the workspace uses, in one place.
export { readBoardFile, writeBoardFile } from "../../vault/boardFile";
export { RecordTexts, writeBoardFileInSlices } from "../../vault/boardFileInSlices";
export { hasLocalStorageBoards, migrateIndexJson, migrateLocalStorageBoards } from "../../vault/migrations";
export {
  boardFileHoldsOthersText,
  boardFileState,
  boardPathOf,
  checkBoardFile,
  moveToTrash,
  purgeTrash,
  readBoardFileText,
  restoreBoardPath,
  saveBoardFile,
  scanBoardFiles,
  scanVault,
  type SaveOutcome,
  type ScannedBoard,
  VaultAwayError,
  vaultFolderPresent,
} from "../../vault/vaultFiles";
export {
  chooseVaultFolder,
  defaultVaultPath,
  ensureFolder,
  getVaultPath,
  readWorkspace,
  saveWorkspace,
  setVaultPath,
} from "../../vault/vaultFolder";
