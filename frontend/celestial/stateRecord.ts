// Reading a saved celestial state leniently: a file edited by hand or written by an
// older version yields the records it holds in a usable form, never NaN positions.
import type { BodyType, CelestialBody, CelestialCamera, CelestialState, SolarSystem, Wormhole } from "../model/celestialTypes";
import { BASE_MASS, BASE_RADIUS, MIN_LUMINOSITY } from "./universe";

export const ZOOM_MIN = 0.15;
export const ZOOM_MAX = 4;
export const DEFAULT_CAMERA: CelestialCamera = { x: 0, y: 0, zoom: 1 };

const BODY_TYPES: readonly BodyType[] = ["stardust", "moon", "planet", "sun"];

type Raw = Record<string, unknown>;
const isRecord = (v: unknown): v is Raw => typeof v === "object" && v !== null && !Array.isArray(v);
const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const str = (v: unknown, fallback = "") => (typeof v === "string" ? v : fallback);
const idOrNull = (v: unknown) => (typeof v === "string" && v !== "" ? v : null);
const list = (v: unknown): Raw[] => (Array.isArray(v) ? v.filter(isRecord) : []);

export function clampZoom(zoom: number): number {
  if (!Number.isFinite(zoom)) return DEFAULT_CAMERA.zoom;
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, zoom));
}

export function readCamera(v: unknown): CelestialCamera {
  if (!isRecord(v)) return { ...DEFAULT_CAMERA };
  return { x: num(v.x, 0), y: num(v.y, 0), zoom: clampZoom(num(v.zoom, 1)) };
}

function readBody(r: Raw): CelestialBody | null {
  const type = r.type as BodyType;
  if (typeof r.id !== "string" || r.id === "" || !BODY_TYPES.includes(type) || typeof r.solarSystemId !== "string") return null;
  if (!Number.isFinite(r.x) || !Number.isFinite(r.y)) return null;
  const createdAt = num(r.createdAt, 0);
  return {
    id: r.id,
    type,
    label: str(r.label),
    x: r.x as number,
    y: r.y as number,
    vx: num(r.vx, 0),
    vy: num(r.vy, 0),
    mass: num(r.mass, BASE_MASS[type]),
    radius: num(r.radius, BASE_RADIUS[type]),
    parentId: idOrNull(r.parentId),
    solarSystemId: r.solarSystemId,
    sourceSegmentId: str(r.sourceSegmentId),
    createdAt,
    lastMentionedAt: num(r.lastMentionedAt, createdAt),
    luminosity: Math.min(1, Math.max(MIN_LUMINOSITY, num(r.luminosity, 1))),
    pinned: r.pinned === true,
    orbitAngle: num(r.orbitAngle, 0),
    orbitSpeed: num(r.orbitSpeed, 0),
    orbitRadius: num(r.orbitRadius, 0),
  };
}

function readSystem(r: Raw): SolarSystem | null {
  if (typeof r.id !== "string" || r.id === "") return null;
  return { id: r.id, sunId: idOrNull(r.sunId), centerX: num(r.centerX, 0), centerY: num(r.centerY, 0), createdAt: num(r.createdAt, 0) };
}

function readWormhole(r: Raw): Wormhole | null {
  const ids = [r.id, r.fromSystemId, r.toSystemId, r.fromBodyId, r.toBodyId];
  if (!ids.every((v) => typeof v === "string" && v !== "")) return null;
  const strength = num(r.strength, NaN);
  if (!Number.isFinite(strength)) return null;
  return {
    id: r.id as string,
    fromSystemId: r.fromSystemId as string,
    toSystemId: r.toSystemId as string,
    fromBodyId: r.fromBodyId as string,
    toBodyId: r.toBodyId as string,
    strength: Math.min(1, Math.max(0, strength)),
  };
}

function unique<T extends { id: string }>(items: (T | null)[]): T[] {
  const seen = new Set<string>();
  const out: T[] = [];
  for (const it of items) {
    if (!it || seen.has(it.id)) continue;
    seen.add(it.id);
    out.push(it);
  }
  return out;
}

/** The usable records of a stored state; anything unreadable is left out. */
export function readCelestialState(value: unknown): CelestialState {
  const v = isRecord(value) ? value : {};
  return {
    bodies: unique(list(v.bodies).map(readBody)),
    solarSystems: unique(list(v.solarSystems).map(readSystem)),
    wormholes: unique(list(v.wormholes).map(readWormhole)),
    camera: readCamera(v.camera),
  };
}
