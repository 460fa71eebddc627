// Records of the celestial board: bodies, solar systems, wormholes, the camera,
// and the state a board's snapshot and file carry.

export type BodyType = "stardust" | "moon" | "planet" | "sun";

/** One body; positions in canvas units (pixels at zoom 1), times in ms. */
export interface CelestialBody {
  id: string;
  type: BodyType;
  label: string;
  x: number;
  y: number;
  /** Per millisecond; only moons move by velocity. */
  vx: number;
  vy: number;
  mass: number;
  radius: number;
  /** The body it orbits: stardust its moon or planet, a planet its sun. */
  parentId: string | null;
  solarSystemId: string;
  sourceSegmentId: string;
  createdAt: number;
  lastMentionedAt: number;
  /** 0.12 to 1. */
  luminosity: number;
  /** Held in place: the physics step leaves it alone. */
  pinned: boolean;
  /** Radians. */
  orbitAngle: number;
  /** Radians per ms. */
  orbitSpeed: number;
  orbitRadius: number;
}

export interface SolarSystem {
  id: string;
  sunId: string | null;
  centerX: number;
  centerY: number;
  createdAt: number;
}

export interface Wormhole {
  id: string;
  fromSystemId: string;
  toSystemId: string;
  fromBodyId: string;
  toBodyId: string;
  /** The two labels' similarity, 0.25 to 1. */
  strength: number;
}

/** x, y: screen offsets in pixels. */
export interface CelestialCamera {
  x: number;
  y: number;
  zoom: number;
}

/** The board's universe as its snapshot and file keep it; each list in creation order. */
export interface CelestialState {
  bodies: CelestialBody[];
  solarSystems: SolarSystem[];
  wormholes: Wormhole[];
  camera: CelestialCamera;
  /** Fields a later version may add travel through the file untouched. */
  [key: string]: unknown;
}

export type CelestialEventType = "body_structure_changed" | "wormhole_updated" | "reset";

export type CelestialListener = (event: CelestialEventType) => void;

export interface PendingCluster {
  moonIds: string[];
  avgSimilarity: number;
  solarSystemId: string;
  createdAt: number;
}

export interface BigBang {
  id: string;
  x: number;
  y: number;
  timestamp: number;
}

export interface CelestialLogEntry {
  id: string;
  text: string;
  solarSystemId: string;
  timestamp: number;
}
