import type { LogEntry } from "../../graph/types";
import { IconPanelHide } from "../ui/icons";

/** A plain log list shown until the log sidebar module is present. */
export function LogPanelStandIn({
  entries,
  interimText,
  onClose,
  onEntryClick,
}: {
  entries: LogEntry[];
  interimText: string;
  onClose: () => void;
  onEntryClick: (id: string) => void;
}) {
  return (
    <div className="tvo-log-standin">
      <div className="tvo-log-head">
        <span className="ts-eyebrow">ログ</span>
        <button type="button" className="tvo-icon-btn" aria-label="サイドバーを閉じる" onClick={onClose}>
          <IconPanelHide size={15} />
        </button>
      </div>
      <div className="tvo-log-list">
        {entries.length === 0 && !interimText && <div className="tvo-log-empty">発言がここに並びます</div>}
        {entries.map((e) => (
          <button key={e.id} type="button" className="tvo-log-entry" onClick={() => onEntryClick(e.id)}>
            {e.text}
          </button>
        ))}
        {interimText && <div className="tvo-log-entry interim">{interimText}</div>}
      </div>
    </div>
  );
}
