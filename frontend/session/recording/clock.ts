// The clock lives with the platform so every layer can take it; the recording's modules import it from here.
export * from "../../platform/clock";
