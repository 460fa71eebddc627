// Line icons of the log sidebar: the four triggers and the header and entry actions.
import type { ReactNode } from "react";
import { LineIcon } from "../ui/icons";
import type { NodeTrigger } from "../model/types";

function Line({ size, children, color }: { size: number; children: ReactNode; color?: string }) {
  return (
    <LineIcon size={size} strokeWidth={1.9} stroke={color ?? "currentColor"}>
      {children}
    </LineIcon>
  );
}

const TRIGGER_PATHS: Record<NodeTrigger, ReactNode> = {
  // A pin: the topic everything hangs on.
  anchor: (
    <>
      <circle cx="12" cy="8" r="3.5" />
      <path d="M12 11.5V20M8 16.5h8" />
    </>
  ),
  // A fork: another way.
  branch: <path d="M7 4v6a4 4 0 0 0 4 4h2a4 4 0 0 1 4 4v2M7 10v10M17 4v4" />,
  // Crossed arrows: a concern against it.
  contrast: <path d="M5 7h11l-3-3M19 17H8l3 3M5 7l3 3M19 17l-3-3" />,
  // Lines closing into a check: what was concluded.
  summary: <path d="M4 7h10M4 12h7M4 17h6M13 16l3 3 5-6" />,
};

/** 16 px in the trigger colour, or an empty 11 px space without a trigger. */
export function TriggerIcon({ trigger, color }: { trigger: NodeTrigger | null; color: string }) {
  if (!trigger) return <span className="tvo-logs-icon-none" aria-hidden="true" />;
  return (
    <span className="tvo-logs-icon" data-trigger={trigger}>
      <Line size={16} color={color}>
        {TRIGGER_PATHS[trigger]}
      </Line>
    </span>
  );
}

export const ImportIcon = () => (
  <Line size={15}>
    <path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z" />
    <path d="M14 3v5h5M12 11v6M9 14l3 3 3-3" />
  </Line>
);
export const CopyIcon = ({ size = 15 }: { size?: number }) => (
  <Line size={size}>
    <rect x="9" y="9" width="11" height="11" rx="2" />
    <path d="M5 15V6a2 2 0 0 1 2-2h9" />
  </Line>
);
export const CheckIcon = ({ size = 15 }: { size?: number }) => (
  <Line size={size}>
    <path d="m5 12.5 4.5 4.5L19 7.5" />
  </Line>
);
export const CloseIcon = () => (
  <Line size={15}>
    <rect x="3.5" y="4.5" width="17" height="15" rx="2.5" />
    <path d="M9 4.5v15M15.5 10l-2 2 2 2" />
  </Line>
);
export const TakeOffIcon = ({ size = 13 }: { size?: number }) => (
  <Line size={size}>
    <rect x="4" y="5" width="16" height="14" rx="3" />
    <path d="M9 12h6" />
  </Line>
);
export const PutBackIcon = ({ size = 13 }: { size?: number }) => (
  <Line size={size}>
    <path d="M9 14 4 9l5-5" />
    <path d="M4 9h10a6 6 0 0 1 0 12h-3" />
  </Line>
);
