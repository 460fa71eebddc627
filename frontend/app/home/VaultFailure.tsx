// The home view when the vault folder cannot be opened or listed: the error and a folder choice,
// never an empty vault.
export function VaultFailure({ text, onChoose }: { text: string; onChoose?: () => void }) {
  return (
    <div className="tvo-vault-failure tvo-glass" role="alert">
      <h2>保存先フォルダを開けません</h2>
      <p>{text}</p>
      <p>ボードはこのフォルダに保存されません。別のフォルダを選んでください。</p>
      {onChoose && (
        <button type="button" className="tvo-vault-failure-choose" onClick={onChoose}>
          フォルダを選択
        </button>
      )}
    </div>
  );
}
