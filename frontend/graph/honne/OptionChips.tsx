// A labelled row of mutually exclusive chips.
export interface ChipOption<T extends string> {
  value: T;
  label: string;
}

export function OptionChips<T extends string>({
  label,
  options,
  value,
  onChange,
  disabled = false,
}: {
  label: string;
  options: readonly ChipOption<T>[];
  value: T;
  onChange: (value: T) => void;
  disabled?: boolean;
}) {
  return (
    <div className="tvo-chips-row" role="radiogroup" aria-label={label} aria-disabled={disabled || undefined}>
      <span className="tvo-chips-label">{label}</span>
      <div className="tvo-chips">
        {options.map((o) => (
          <button
            key={o.value}
            type="button"
            role="radio"
            aria-checked={o.value === value}
            className={"tvo-chip" + (o.value === value ? " tvo-chip-on" : "")}
            disabled={disabled}
            onClick={() => {
              if (o.value !== value) onChange(o.value);
            }}
          >
            {o.label}
          </button>
        ))}
      </div>
    </div>
  );
}
