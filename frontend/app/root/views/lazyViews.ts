// Views loaded when first shown, each its own chunk.
import { lazy } from "react";
import { preloadableLazy } from "../../../ui/preloadableLazy";

export const TranscriptView = lazy(() => import("../../../minutes/TranscriptView"));
export const CelestialCanvas = lazy(() => import("../../../celestial/view/CelestialCanvas"));
export const LogSidebar = preloadableLazy(() => import("../../../graph/LogSidebar"));
export const DebugTuningPanel = lazy(() => import("../../../graph/tuning/DebugTuningPanel"));
export const SettingsModal = lazy(() => import("../../settings/SettingsModal"));
export const OnboardingModal = lazy(() => import("../../onboarding/OnboardingModal"));
export const NewBoardModal = lazy(() => import("../../onboarding/NewBoardModal"));
export const KeyboardShortcutsModal = lazy(() => import("../../palette/KeyboardShortcutsModal"));
export const CommandPalette = lazy(() => import("../../palette/CommandPalette"));
export const PipView = lazy(() => import("../../pip/PipView"));
