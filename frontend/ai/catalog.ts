// The catalog of recommended local models: fetched from the product's web site,
// cached in the settings, with a built-in fallback. Never fails.
import { readSetting, writeSetting } from "../settings/settingsStore";
import { serviceHosts } from "./hosts";
import { fetchWithin } from "./http";

export interface CatalogModel {
  id: string;
  name: string;
  publisher: string;
  description: string;
  sizeBytes: number;
  recommended: boolean;
  minRamGb: number;
  tags: string[];
}

export interface ModelCatalog {
  version: number;
  updatedAt: string;
  defaultModelId: string;
  models: CatalogModel[];
}

export const MODEL_CATALOG_CACHE_KEY = "tessivo_model_catalog_cache";
const CATALOG_TIMEOUT_MS = 3000;

export const BUILTIN_CATALOG: ModelCatalog = {
  version: 1,
  updatedAt: "2026-04-18",
  defaultModelId: "gemma4:e4b",
  models: [
    {
      id: "gemma4:e4b",
      name: "Gemma 4 E4B",
      publisher: "Google",
      description: "日本語・多言語対応。Tessivo の既定モデル",
      sizeBytes: 4300000000,
      recommended: true,
      minRamGb: 8,
      tags: ["default", "multilingual"],
    },
  ],
};

/** Only the required fields are checked; an empty model list is valid. */
export function isValidCatalog(value: unknown): value is ModelCatalog {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  const v = value as Record<string, unknown>;
  return (
    typeof v.version === "number" &&
    typeof v.defaultModelId === "string" &&
    Array.isArray(v.models) &&
    v.models.every((m) => m !== null && typeof m === "object" && typeof (m as Record<string, unknown>).id === "string")
  );
}

export function findCatalogModel(catalog: ModelCatalog, id: string): CatalogModel | undefined {
  return catalog.models.find((m) => m.id === id);
}

/** The catalog's default model, else its first. */
export function defaultCatalogModel(catalog: ModelCatalog): CatalogModel | undefined {
  return findCatalogModel(catalog, catalog.defaultModelId) ?? catalog.models[0];
}

/** The site's catalog (cached when valid), else the cached one, else the built-in one. */
export async function fetchModelCatalog(): Promise<ModelCatalog> {
  try {
    const res = await fetchWithin(
      serviceHosts().product + "/catalog/v1/models.json",
      { method: "GET", cache: "no-cache" },
      CATALOG_TIMEOUT_MS,
    );
    if (res.ok) {
      const body: unknown = await res.json();
      if (isValidCatalog(body)) {
        void writeSetting(MODEL_CATALOG_CACHE_KEY, body).catch(() => undefined);
        return body;
      }
    }
  } catch {
    // unreachable, timed out or not JSON: fall back below
  }
  const cached = readSetting(MODEL_CATALOG_CACHE_KEY);
  return isValidCatalog(cached) ? cached : BUILTIN_CATALOG;
}
