// The dialogs above the workspace, each loaded when first opened.
import { Suspense } from "react";
import type { BoardKind } from "../../model/types";
import type { PaletteCommand } from "../palette/CommandPalette";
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
  return (
    <Suspense fallback={null}>
      {shown.palette && <CommandPalette commands={commands} onClose={() => close("palette")} />}
      {onboardingShown && <OnboardingModal onClose={finishOnboarding} />}
      {shown.newBoard && (
        <NewBoardModal
          onClose={() => close("newBoard")}
          onCreate={(kind: BoardKind) => {
            close("newBoard");
            createBoard(kind);
          }}
        />
      )}
      {shown.settings && <SettingsModal speechNotice={dialogs.speechNotice} onClose={() => close("settings")} />}
      {shown.tuning && <DebugTuningPanel onClose={() => close("tuning")} />}
      {shown.shortcuts && <KeyboardShortcutsModal onClose={() => close("shortcuts")} />}
    </Suspense>
  );
}
