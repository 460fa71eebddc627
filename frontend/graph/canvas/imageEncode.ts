// Pasted and dropped pictures are stored as JPEG data at most 800 px wide.

export interface EncodedImage {
  dataUrl: string;
  width: number;
  height: number;
}

export function scaledSize(width: number, height: number): { width: number; height: number } {
  const s = width > 800 ? 800 / width : 1;
  return { width: Math.round(width * s), height: Math.round(height * s) };
}

/** Decodes an image file and re-encodes it; null when it cannot be decoded. */
export async function encodeImageFile(file: Blob): Promise<EncodedImage | null> {
  const url = URL.createObjectURL(file);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    const { width, height } = scaledSize(img.naturalWidth, img.naturalHeight);
    if (!width || !height) return null;
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.drawImage(img, 0, 0, width, height);
    return { dataUrl: canvas.toDataURL("image/jpeg", 0.82), width, height };
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}
