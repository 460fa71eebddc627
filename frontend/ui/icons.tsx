// Line icons on a 24-unit square, stroked in the current text colour.
import type { ReactNode, SVGProps } from "react";

export interface IconProps extends Omit<SVGProps<SVGSVGElement>, "children"> {
  size?: number;
  strokeWidth?: number;
}

/** One line icon: `children` drawn on the 24-unit square. */
export function LineIcon({ size = 18, strokeWidth = 1.8, children, ...rest }: IconProps & { children: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={strokeWidth}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}

function makeIcon(name: string, body: ReactNode) {
  function Icon(props: IconProps) {
    return <LineIcon {...props}>{body}</LineIcon>;
  }
  Icon.displayName = `Icon${name}`;
  return Icon;
}

export const IconHome = makeIcon(
  "Home",
  <>
    <path d="M4 10.5 12 4l8 6.5" />
    <path d="M6 9v10a1 1 0 0 0 1 1h3.5v-5.5h3V20H17a1 1 0 0 0 1-1V9" />
  </>,
);
export const IconSliders = makeIcon(
  "Sliders",
  <>
    <path d="M4 7h9M17 7h3M4 17h3M11 17h9" />
    <circle cx="15" cy="7" r="2" />
    <circle cx="9" cy="17" r="2" />
  </>,
);
export const IconGear = makeIcon(
  "Gear",
  <>
    <circle cx="12" cy="12" r="3" />
    <path d="M19.4 15a1.7 1.7 0 0 0 .34 1.87l.06.06a2 2 0 1 1-2.83 2.83l-.06-.06a1.7 1.7 0 0 0-1.87-.34 1.7 1.7 0 0 0-1 1.55V21a2 2 0 1 1-4 0v-.09a1.7 1.7 0 0 0-1.1-1.55 1.7 1.7 0 0 0-1.87.34l-.06.06a2 2 0 1 1-2.83-2.83l.06-.06a1.7 1.7 0 0 0 .34-1.87 1.7 1.7 0 0 0-1.55-1H3a2 2 0 1 1 0-4h.09a1.7 1.7 0 0 0 1.55-1.1 1.7 1.7 0 0 0-.34-1.87l-.06-.06a2 2 0 1 1 2.83-2.83l.06.06a1.7 1.7 0 0 0 1.87.34H9a1.7 1.7 0 0 0 1-1.55V3a2 2 0 1 1 4 0v.09a1.7 1.7 0 0 0 1 1.55 1.7 1.7 0 0 0 1.87-.34l.06-.06a2 2 0 1 1 2.83 2.83l-.06.06a1.7 1.7 0 0 0-.34 1.87V9a1.7 1.7 0 0 0 1.55 1H21a2 2 0 1 1 0 4h-.09a1.7 1.7 0 0 0-1.55 1z" />
  </>,
);
export const IconMore = makeIcon(
  "More",
  <>
    <circle cx="5.5" cy="12" r="0.9" fill="currentColor" />
    <circle cx="12" cy="12" r="0.9" fill="currentColor" />
    <circle cx="18.5" cy="12" r="0.9" fill="currentColor" />
  </>,
);
export const IconPlus = makeIcon("Plus", <path d="M12 5v14M5 12h14" />);
export const IconClose = makeIcon("Close", <path d="M6 6l12 12M18 6 6 18" />);
export const IconPanelShow = makeIcon(
  "PanelShow",
  <>
    <rect x="3.5" y="4.5" width="17" height="15" rx="3" />
    <path d="M9 4.5v15M13 10l2 2-2 2" />
  </>,
);
export const IconPanelHide = makeIcon(
  "PanelHide",
  <>
    <rect x="3.5" y="4.5" width="17" height="15" rx="3" />
    <path d="M9 4.5v15M15 10l-2 2 2 2" />
  </>,
);
export const IconFolder = makeIcon(
  "Folder",
  <path d="M3.5 7.5a2 2 0 0 1 2-2h3.6l2 2.2h7.4a2 2 0 0 1 2 2v7.8a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z" />,
);
export const IconCopy = makeIcon(
  "Copy",
  <>
    <rect x="8.5" y="8.5" width="11" height="11" rx="2.5" />
    <path d="M15.5 8.5V6.5a2 2 0 0 0-2-2h-7a2 2 0 0 0-2 2v7a2 2 0 0 0 2 2h2" />
  </>,
);
export const IconCheckCircle = makeIcon(
  "CheckCircle",
  <>
    <circle cx="12" cy="12" r="8.5" />
    <path d="m8.5 12.2 2.4 2.4 4.8-5" />
  </>,
);
export const IconEye = makeIcon(
  "Eye",
  <>
    <path d="M2.5 12S6 5.5 12 5.5 21.5 12 21.5 12 18 18.5 12 18.5 2.5 12 2.5 12z" />
    <circle cx="12" cy="12" r="2.8" />
  </>,
);
export const IconEyeOff = makeIcon(
  "EyeOff",
  <>
    <path d="M10.6 5.6A9.6 9.6 0 0 1 12 5.5c6 0 9.5 6.5 9.5 6.5a16 16 0 0 1-2.6 3.4M6.3 6.9C3.9 8.5 2.5 12 2.5 12S6 18.5 12 18.5a9 9 0 0 0 4.4-1.1" />
    <path d="M9.9 9.9a2.8 2.8 0 0 0 4 4M3.5 3.5l17 17" />
  </>,
);
export const IconSample = makeIcon(
  "Sample",
  <>
    <path d="M13.5 3.5H7a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V9z" />
    <path d="M13.5 3.5V9H19M9.5 14.5l1-2.3 1 2.3 2.3 1-2.3 1-1 2.3-1-2.3-2.3-1z" />
  </>,
);
export const IconDownload = makeIcon(
  "Download",
  <>
    <path d="M12 4v10.5M7.5 10.5 12 15l4.5-4.5" />
    <path d="M4.5 15.5v2.5a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2v-2.5" />
  </>,
);
export const IconReset = makeIcon(
  "Reset",
  <>
    <path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3L4.5 9" />
    <path d="M4.5 4.5V9H9M10 10l4 4M14 10l-4 4" />
  </>,
);
export const IconMic = makeIcon(
  "Mic",
  <>
    <rect x="9" y="3.5" width="6" height="11" rx="3" />
    <path d="M5.5 11.5a6.5 6.5 0 0 0 13 0M12 18v2.5" />
  </>,
);
export const IconBubble = makeIcon(
  "Bubble",
  <path d="M20 11.5c0 4-3.6 7-8 7a9 9 0 0 1-3-.5L4.5 19.5l1.2-3.4A6.7 6.7 0 0 1 4 11.5c0-4 3.6-7 8-7s8 3 8 7z" />,
);
export const IconEdit = makeIcon(
  "Edit",
  <>
    <path d="M11 4.5H6.5a2 2 0 0 0-2 2v11a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V13" />
    <path d="M17.8 3.9a1.9 1.9 0 0 1 2.7 2.7L12.5 14.6l-3.5.9.9-3.5z" />
  </>,
);
export const IconTrash = makeIcon(
  "Trash",
  <>
    <path d="M4.5 7h15M9.5 7V5a1.5 1.5 0 0 1 1.5-1.5h2A1.5 1.5 0 0 1 14.5 5v2" />
    <path d="M6.5 7l.8 11.6a2 2 0 0 0 2 1.9h5.4a2 2 0 0 0 2-1.9L17.5 7M10 11v5.5M14 11v5.5" />
  </>,
);
export const IconSearch = makeIcon(
  "Search",
  <>
    <circle cx="11" cy="11" r="6.5" />
    <path d="m20 20-4.2-4.2" />
  </>,
);
export const IconList = makeIcon("List", <path d="M5 7h14M5 12h14M5 17h14" />);
export const IconGrid = makeIcon(
  "Grid",
  <>
    <rect x="4" y="4" width="6.5" height="6.5" rx="1.6" />
    <rect x="13.5" y="4" width="6.5" height="6.5" rx="1.6" />
    <rect x="4" y="13.5" width="6.5" height="6.5" rx="1.6" />
    <rect x="13.5" y="13.5" width="6.5" height="6.5" rx="1.6" />
  </>,
);
export const IconChevronDown = makeIcon("ChevronDown", <path d="m6.5 9.5 5.5 5.5 5.5-5.5" />);
export const IconCrosshair = makeIcon(
  "Crosshair",
  <>
    <circle cx="12" cy="12" r="7" />
    <circle cx="12" cy="12" r="1.6" />
    <path d="M12 2.5v4M12 17.5v4M2.5 12h4M17.5 12h4" />
  </>,
);
export const IconGraph = makeIcon(
  "Graph",
  <>
    <circle cx="6" cy="7" r="2.4" />
    <circle cx="18" cy="7" r="2.4" />
    <circle cx="12" cy="17.5" r="2.4" />
    <path d="M8.2 8.2 10.6 15.5M15.8 8.2 13.4 15.5M8.4 7h7.2" />
  </>,
);
export const IconLines = makeIcon("Lines", <path d="M5 7h14M5 12h14M5 17h9" />);
export const IconPlanet = makeIcon(
  "Planet",
  <>
    <circle cx="12" cy="12" r="5" />
    <path d="M7.4 14.3C4.3 16.3 2.8 18 3.3 18.9c.8 1.4 6.2-.4 12-4s9.6-7.9 8.8-9.3c-.5-.9-2.6-.7-5.4.4" />
  </>,
);
export const IconChip = makeIcon(
  "Chip",
  <>
    <rect x="7" y="7" width="10" height="10" rx="2" />
    <path d="M10 3v4M14 3v4M10 17v4M14 17v4M3 10h4M3 14h4M17 10h4M17 14h4" />
  </>,
);
