// The dialogs above the workspace, each loaded when first opened.
import { Suspense, type ReactNode } from "react";
import type { BoardKind } from "../../../model/types";
import type { PaletteCommand } from "../../palette/CommandPalette";
import { CommandPalette, DebugTuningPanel, KeyboardShortcutsModal, NewBoardModal, OnboardingModal, SettingsModal } from "./lazyViews";
import type { Dialogs } from "./useDialogs";

export interface RootDialogsProps {
  dialogs: Dialogs;
  commands: PaletteCommand[];
  onboardingShown: boolean;
  finishOnboarding: () => void;
  createBoard: (kind: BoardKind) => void;
}

export function RootDialogs({ dialogs, commands, onboardingShown, finishOnboarding, createBoard }: RootDialogsProps) {
  const { shown, close } = dialogs;
  // One boundary each: a dialog whose code is still loading never hides one already open
  // (which would drop the keyboard's place in it).
  const one = (node: ReactNode) => <Suspense fallback={null}>{node}</Suspense>;
  return (
    <>
      {shown.palette && one(<CommandPalette commands={commands} onClose={() => close("palette")} />)}
      {onboardingShown && one(<OnboardingModal onClose={finishOnboarding} />)}
      {shown.newBoard &&
        one(
          <NewBoardModal
            onClose={() => close("newBoard")}
            onCreate={(kind: BoardKind) => {
              close("newBoard");
              createBoard(kind);
            }}
          />,
        )}
      {shown.settings && one(<SettingsModal speechNotice={dialogs.speechNotice} onClose={() => close("settings")} />)}
      {shown.tuning && one(<DebugTuningPanel onClose={() => close("tuning")} />)}
      {shown.shortcuts && one(<KeyboardShortcutsModal onClose={() => close("shortcuts")} />)}
    </>
  );
}
