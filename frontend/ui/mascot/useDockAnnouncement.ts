// The dock's timers: an announcement's text for its duration, and chatter every 6 s while recording.
import { useEffect, useRef, useState } from "react";
import type { Announcement } from "../announcements";
import { CHATTER_INTERVAL_MS, DEFAULT_ANNOUNCEMENT_MS, nextChatter } from "./mascotTexts";

export function useShownAnnouncement(a: Announcement | null | undefined): string | null {
  const [shown, setShown] = useState<string | null>(null);
  const id = a?.id;
  const text = a?.text;
  const duration = a?.durationMs;
  const multi = a?.multiline;
  useEffect(() => {
    if (!id || !text) return;
    setShown(text);
    const t = setTimeout(() => setShown(null), duration ?? DEFAULT_ANNOUNCEMENT_MS);
    return () => clearTimeout(t);
  }, [id, text, duration, multi]);
  return shown;
}

export function useChatter(recording: boolean, interimText: string): string | null {
  const [chatter, setChatter] = useState<string | null>(null);
  const interim = useRef(interimText);
  interim.current = interimText;
  useEffect(() => {
    if (!recording) {
      setChatter(null);
      return;
    }
    const tick = () => setChatter((cur) => nextChatter(cur, interim.current));
    tick();
    const t = setInterval(tick, CHATTER_INTERVAL_MS);
    return () => clearInterval(t);
  }, [recording]);
  return chatter;
}
