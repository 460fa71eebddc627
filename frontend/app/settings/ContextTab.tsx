// Tab "文脈": a free description of the meeting, added to the node-generation prompt,
// and the quip settings below it.
import { HonneSettingsSection } from "../../graph/honne/HonneSettingsSection";
import { SettingsSection } from "../../ui/SettingsSection";

const PLACEHOLDER = ["例:", "・プロダクト開発のスプリントレビュー", "・参加者: エンジニア 3名、PM 1名", "・専門用語: MVP、スプリント、バックログ"].join("\n");

export default function ContextTab({ text, onChange }: { text: string; onChange: (t: string) => void }) {
  return (
    <>
      <SettingsSection title="文脈">
        <textarea className="tvo-set-input" rows={7} style={{ resize: "vertical" }} aria-label="文脈" value={text} placeholder={PLACEHOLDER} onChange={(e) => onChange(e.target.value)} />
      </SettingsSection>
      <HonneSettingsSection />
    </>
  );
}
