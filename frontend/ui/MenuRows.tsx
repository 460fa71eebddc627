import { isHint, isSeparator, type MenuItem } from "./menuTypes";

/** The rows shared by ContextMenu and DropdownMenu. */
export function MenuRows({ items, onChosen }: { items: MenuItem[]; onChosen: () => void }) {
  return (
    <>
      {items.map((item, i) => {
        if (isSeparator(item)) return <div key={i} className="tvo-menu-sep" role="separator" />;
        if (isHint(item))
          return (
            <div key={i} className="tvo-menu-hint">
              {item.hint}
            </div>
          );
        return (
          <button
            key={i}
            type="button"
            role="menuitem"
            className={"tvo-menu-item" + (item.danger ? " danger" : "")}
            disabled={item.disabled}
            aria-disabled={item.disabled || undefined}
            onClick={(e) => {
              e.stopPropagation();
              if (item.disabled) return;
              item.onClick();
              onChosen();
            }}
          >
            <span className="tvo-menu-icon">{item.icon}</span>
            <span className="tvo-menu-label">{item.label}</span>
          </button>
        );
      })}
    </>
  );
}
