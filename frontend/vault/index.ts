// The notes vault: board files, their names, the scan, the trash, migrations and exports.
export * from "./boardFile";
export * from "./exports";
export * from "./migrations";
export * from "./naming";
export * from "./vaultFiles";
export * from "./vaultFolder";
