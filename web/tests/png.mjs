// Reads the screenshots Playwright takes (8-bit RGB or RGBA PNG, not interlaced) into RGBA pixels.
import { inflateSync } from 'node:zlib';

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

export function decodePng(buffer) {
  if (!buffer.subarray(0, 8).equals(SIGNATURE)) throw new Error('not a PNG');
  let offset = 8;
  let width = 0, height = 0, colourType = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString('latin1', offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0) throw new Error('unsupported PNG');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
      rows[y * stride + i] = (line[i] + predictor) & 0xff;
    }
  }
  const pixels = Buffer.alloc(width * height * 4, 0xff);
  for (let p = 0; p < width * height; ++p) rows.copy(pixels, p * 4, p * channels, p * channels + 3);
  return { width, height, pixels };
}

/// The share of the pixels in the rectangle (fractions of the image) for which test(r, g, b) holds.
export function share(image, [left, top, right, bottom], test) {
  let hits = 0, count = 0;
  for (let y = Math.floor(top * image.height); y < Math.floor(bottom * image.height); ++y) {
    for (let x = Math.floor(left * image.width); x < Math.floor(right * image.width); ++x) {
      const i = (y * image.width + x) * 4;
      if (test(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2])) ++hits;
      ++count;
    }
  }
  return count ? hits / count : 0;
}

/// The share of the pixels in the rectangle that differ by more than tolerance in some channel.
export function changedShare(a, b, [left, top, right, bottom], tolerance = 24) {
  if (a.width !== b.width || a.height !== b.height) return 1;
  let changed = 0, count = 0;
  for (let y = Math.floor(top * a.height); y < Math.floor(bottom * a.height); ++y) {
    for (let x = Math.floor(left * a.width); x < Math.floor(right * a.width); ++x) {
      const i = (y * a.width + x) * 4;
      if ([0, 1, 2].some((c) => Math.abs(a.pixels[i + c] - b.pixels[i + c]) > tolerance)) ++changed;
      ++count;
    }
  }
  return count ? changed / count : 0;
}
