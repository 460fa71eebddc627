// The background's shader texts: one screen-covering triangle and a loop-free fragment program.

export const RIPPLE_VERTEX = `
attribute vec2 a_pos;
void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }
`;

// highp where offered: the dither's dot product passes 65504, the top of half floats.
export const RIPPLE_FRAGMENT = `
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform vec2 u_res;
uniform vec2 u_mouse;
uniform float u_time;
uniform float u_dark;

float hash(vec2 q) { return fract(sin(dot(q, vec2(127.1, 311.7))) * 43758.5453123); }
vec3 pick(vec3 light, vec3 dark) { return mix(light, dark, u_dark); }

void main() {
  vec2 uv = gl_FragCoord.xy / u_res;
  vec2 asp = vec2(u_res.x / u_res.y, 1.0);
  vec2 p = uv * asp;
  float t = u_time * 0.02;

  float gx = smoothstep(-0.2, asp.x + 0.2, p.x + 0.12 * sin(t));
  float gy = smoothstep(-0.1, 1.1, p.y + 0.10 * cos(0.8 * t));
  float gd = smoothstep(0.0, 1.4, distance(p, vec2(0.72 * asp.x, 0.85)) + 0.08 * sin(0.6 * t));

  vec3 A = pick(vec3(0.72, 0.80, 0.98), vec3(0.09, 0.13, 0.22));
  vec3 B = pick(vec3(0.98, 0.82, 0.88), vec3(0.18, 0.10, 0.16));
  vec3 C = pick(vec3(1.00, 0.92, 0.78), vec3(0.12, 0.12, 0.08));

  vec3 field = A * (1.0 - gx) * 0.55 + B * gx * (1.0 - gy) * 0.55 + C * gy * (1.0 - gd) * 0.45;
  vec3 col = pick(vec3(0.955, 0.955, 0.965), vec3(0.045, 0.045, 0.060)) + field * mix(0.42, 0.55, u_dark);

  vec2 m = vec2(u_mouse.x, 1.0 - u_mouse.y) * asp;
  col = mix(col, A, exp(-2.6 * distance(p, m)) * 0.05);

  col *= mix(0.94, 1.0, smoothstep(1.35, 0.45, length((uv - 0.5) * vec2(1.0, 1.1))));

  float h = hash(gl_FragCoord.xy + fract(u_time * 0.25));
  col += (h - 0.5) * mix(0.014, 0.022, u_dark);

  gl_FragColor = vec4(col, 1.0);
}
`;
