import { invoke } from "./ipc";

export interface Size {
  width: number;
  height: number;
}
const label = "main";

/** The one window "main". Sizes are logical pixels. */
export const appWindow = {
  title: () => invoke<string>("plugin:window|title", { label }),
  innerSize: () => invoke<Size>("plugin:window|inner_size", { label }),
  scaleFactor: () => invoke<number>("plugin:window|scale_factor", { label }),
  isAlwaysOnTop: () => invoke<boolean>("plugin:window|is_always_on_top", { label }),
  isFocused: () => invoke<boolean>("plugin:window|is_focused", { label }),
  isVisible: () => invoke<boolean>("plugin:window|is_visible", { label }),
  setSize: (size: Size) => invoke<null>("plugin:window|set_size", { label, value: size }),
  setMinSize: (size: Size | null) => invoke<null>("plugin:window|set_min_size", { label, value: size }),
  setAlwaysOnTop: (value: boolean) => invoke<null>("plugin:window|set_always_on_top", { label, value }),
  setFocus: () => invoke<null>("plugin:window|set_focus", { label }),
  show: () => invoke<null>("plugin:window|show", { label }),
  startDragging: () => invoke<null>("plugin:window|start_dragging", { label }),
};
