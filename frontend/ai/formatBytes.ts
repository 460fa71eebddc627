/** "4.3 GB" from 1e9 bytes, "800 MB" from 1e6, else kibibytes as "879 KB". */
export function formatBytes(bytes: number): string {
  if (bytes >= 1e9) return (bytes / 1e9).toFixed(1) + " GB";
  if (bytes >= 1e6) return (bytes / 1e6).toFixed(0) + " MB";
  return (bytes / 1024).toFixed(0) + " KB";
}
