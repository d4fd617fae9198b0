// The ground shader: one rectangle over the map's world bounds per layer. Each art pixel finds its
// cell from the layer's UV by the grid geometry (cells are 32 by 16 diamonds), reads that cell's
// mask pixel (kind in red, open paved sides in green, open shore sides and inner corners in blue)
// and paints its surface. Mode 0 paints the land (grass, yard, road, paddy), mode 1 the rims of the
// roads, mode 2 the water (river, pond, marsh) with its shores. Without pictures every surface is
// painted in procedural colours.

uniform int mode;
uniform sampler2D cell_mask;
uniform sampler2D patches;
uniform vec2 map_size;
uniform float density;
uniform bool hd_ground;
uniform bool hd_water;
uniform bool bare_earth;
uniform bool use_textures;
uniform bool has_water_tex;
uniform sampler2D grass_light;
uniform sampler2D grass_dark;
uniform sampler2D grass_mid;
uniform sampler2D road_tex;
uniform sampler2D water_tex;
uniform float wetness;
uniform float dryness;

const int KIND_GRASS = 64;
const int KIND_YARD = 96;
const int KIND_ROAD = 128;
const int KIND_PUBLIC_ROAD = 136;
const int KIND_RIVER = 160;
const int KIND_POND = 192;
const int KIND_MARSH = 224;
const int KIND_PADDY = 255;

float hash12(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

bool has_bit(int bits, int i) { return ((bits >> i) & 1) == 1; }

// The patch noise, tiled, one noise pixel for every two world pixels (so edges step like pixel art).
float patch_at(vec2 px) {
    ivec2 p = ivec2(mod(floor(px * 0.5), 256.0));
    return texelFetch(patches, p, 0).r;
}

vec3 tiled(sampler2D tex, vec2 px) {
    vec2 size = vec2(textureSize(tex, 0));
    return texture(tex, fract(px * density / max(size, vec2(1.0)))).rgb;
}

// How far outside a rounded convex corner the point lies (> 0: cut off), for two open sides with
// distances da and db; 0 when the corner does not apply.
float corner_cut(float da, float db, float r) {
    if (da >= r || db >= r) return 0.0;
    return length(vec2(r - da, r - db)) - r;
}

// Distance (in cell units) to the nearest open side or inner corner listed in `bits`.
float edge_dist(vec2 f, int bits, bool corners) {
    float d = 10.0;
    if (has_bit(bits, 0)) d = min(d, 0.5 - f.x);
    if (has_bit(bits, 1)) d = min(d, 0.5 - f.y);
    if (has_bit(bits, 2)) d = min(d, 0.5 + f.x);
    if (has_bit(bits, 3)) d = min(d, 0.5 + f.y);
    if (corners) {
        if (has_bit(bits, 4)) d = min(d, length(f - vec2(0.5, 0.5)));
        if (has_bit(bits, 5)) d = min(d, length(f - vec2(-0.5, 0.5)));
        if (has_bit(bits, 6)) d = min(d, length(f - vec2(-0.5, -0.5)));
        if (has_bit(bits, 7)) d = min(d, length(f - vec2(0.5, -0.5)));
    }
    return d;
}

vec3 grass_colour(vec2 px, float p, float n) {
    vec3 light = vec3(0.45, 0.62, 0.28);
    vec3 mid = vec3(0.39, 0.56, 0.25);
    vec3 dark = vec3(0.31, 0.48, 0.21);
    if (use_textures) {
        light = tiled(grass_light, px);
        mid = tiled(grass_mid, px);
        dark = tiled(grass_dark, px);
    }
    float t = p + (n - 0.5) * 0.06;
    vec3 c = t < 0.42 ? dark : (t < 0.58 ? mid : light);
    if (!use_textures) c *= 0.97 + 0.05 * floor(n * 3.0) * 0.5;
    if (bare_earth && t < 0.12 && n > 0.25) c = mix(c, vec3(0.56, 0.47, 0.32), 0.8);
    c = mix(c, vec3(0.64, 0.57, 0.33), dryness * 0.65);
    c = mix(c, c * vec3(0.82, 0.9, 0.9), wetness);
    return c;
}

vec3 road_colour(vec2 px, bool public_road, float n) {
    vec3 c = public_road ? vec3(0.60, 0.49, 0.34) : vec3(0.67, 0.55, 0.38);
    if (use_textures) c = tiled(road_tex, px) * (public_road ? 0.92 : 1.0);
    if (n > 0.93) c *= 0.8;
    else if (n < 0.05) c *= 1.1;
    c = mix(c, c * 0.78, wetness);
    return c;
}

vec4 land(vec2 px, vec2 g, vec2 f, int kind, int paved, float p, float n) {
    if (kind == KIND_ROAD || kind == KIND_PUBLIC_ROAD) {
        vec3 c = road_colour(px, kind == KIND_PUBLIC_ROAD, n);
        // Worn into the grass at the open sides.
        float d = edge_dist(f, paved, false);
        if (d < 0.05 + 0.05 * n) c = mix(c, grass_colour(px, p, n), 0.55);
        return vec4(c, 1.0);
    }
    if (kind == KIND_YARD) {
        vec3 c = vec3(0.80, 0.76, 0.67) * (0.97 + 0.05 * hash12(floor(g * 2.0) + 7.0));
        vec2 q = g * 2.0;
        q.x += floor(q.y) * 0.5;
        vec2 j = fract(q);
        if (j.x < 0.06 || j.y < 0.1) c = vec3(0.62, 0.58, 0.52);
        float d = edge_dist(f, paved, false);
        if (d < 0.07) c = vec3(0.52, 0.48, 0.43);
        c = mix(c, c * 0.85, wetness);
        return vec4(c, 1.0);
    }
    if (kind == KIND_PADDY) {
        vec3 rice = mix(vec3(0.52, 0.68, 0.27), vec3(0.74, 0.67, 0.35), dryness);
        vec3 water = mix(vec3(0.38, 0.55, 0.47), vec3(0.48, 0.42, 0.30), dryness);
        float row = fract(g.y * 4.0 + 0.12);
        vec3 c = row < 0.3 + 0.2 * wetness ? water : rice * (0.95 + 0.1 * n);
        return vec4(c, 1.0);
    }
    // Grass also lies under the water, where rounded banks let it show.
    vec3 c = grass_colour(px, p, n);
    // A flood leaves puddles in the low ground.
    if (wetness > 0.0 && p < 0.28 * wetness + 0.02 * n) c = vec3(0.34, 0.52, 0.58);
    return vec4(c, 0.9);
}

vec4 road_rim(vec2 px, vec2 f, int kind, int paved, float p, float n) {
    if (kind != KIND_ROAD && kind != KIND_PUBLIC_ROAD) return vec4(0.0);
    float d = edge_dist(f, paved, false);
    if (d < 0.035) return vec4(vec3(0.40, 0.32, 0.21), 0.75);
    if (d < 0.11 && n > 0.62) return vec4(grass_colour(px, p, n) * 0.9, 1.0);
    return vec4(0.0);
}

vec4 water(vec2 px, vec2 f, int kind, int wet, float p, float n) {
    if (kind != KIND_RIVER && kind != KIND_POND && kind != KIND_MARSH) return vec4(0.0);
    float d = edge_dist(f, wet, true);
    // Convex corners of the water are rounded off: the land shows beyond the arc, and the bank
    // follows it.
    float sd[4];
    sd[0] = 0.5 - f.x;
    sd[1] = 0.5 - f.y;
    sd[2] = 0.5 + f.x;
    sd[3] = 0.5 + f.y;
    for (int i = 0; i < 4; ++i) {
        int j = (i + 1) % 4;
        if (!has_bit(wet, i) || !has_bit(wet, j)) continue;
        float cut = corner_cut(sd[i], sd[j], 0.42);
        if (cut > 0.0) return vec4(0.0);
        if (sd[i] < 0.42 && sd[j] < 0.42) d = min(d, -cut);
    }
    float jitter = (n - 0.5) * 0.05;
    // A flood narrows the banks, a drought widens them.
    float bank = 0.16 + 0.1 * dryness - 0.1 * wetness + jitter;
    vec3 deep = vec3(0.20, 0.42, 0.55);
    vec3 shallow = vec3(0.33, 0.58, 0.64);
    if (kind == KIND_MARSH) {
        deep = vec3(0.28, 0.42, 0.36);
        shallow = vec3(0.36, 0.50, 0.38);
    } else if (kind == KIND_POND) {
        deep = vec3(0.22, 0.46, 0.50);
        shallow = vec3(0.30, 0.56, 0.58);
    }
    if (has_water_tex) {
        vec3 t = tiled(water_tex, px);
        deep *= t * 1.4;
        shallow *= t * 1.4;
    }
    deep = mix(deep, deep * 0.8 + vec3(0.08, 0.06, 0.02), dryness);
    vec3 c = mix(shallow, deep, smoothstep(bank, bank + 0.35, d));
    if (kind == KIND_POND) {
        if (d < 0.09) return vec4(vec3(0.62, 0.60, 0.56) * (0.92 + 0.1 * n), 1.0);
        if (d < 0.12) c = vec3(0.40, 0.38, 0.36);
    } else if (d < bank) {
        vec3 shore = kind == KIND_MARSH ? vec3(0.42, 0.46, 0.27) : vec3(0.66, 0.58, 0.40);
        vec3 wet_shore = kind == KIND_MARSH ? vec3(0.33, 0.36, 0.22) : vec3(0.52, 0.46, 0.32);
        c = d < bank * 0.55 ? shore : wet_shore;
        c *= 0.95 + 0.1 * n;
        return vec4(c, 1.0);
    }
    if (kind == KIND_MARSH && p > 0.62 + 0.04 * n) c = vec3(0.38, 0.40, 0.26);
    // Ripples: short light strokes across the water.
    float stroke = fract((px.x * 0.25 + px.y * 0.5 + p * 23.0) / 9.0);
    if (kind != KIND_MARSH && stroke < 0.05 && n > 0.55) c = mix(c, vec3(0.62, 0.80, 0.82), 0.7);
    return vec4(c, 1.0);
}

vec4 fragment() {
    float w = map_size.x;
    float h = map_size.y;
    vec2 world = vec2(UV.x * (w + h) * 16.0 - h * 16.0, UV.y * (w + h) * 8.0 - 8.0);
    // The centre of the art pixel under this fragment, so the surfaces stay crisp at every zoom.
    vec2 px = (floor(world * density) + 0.5) / density;
    vec2 g = vec2(px.y / 8.0 + px.x / 16.0, px.y / 8.0 - px.x / 16.0) * 0.5;
    vec2 cf = floor(g + 0.5);
    if (cf.x < 0.0 || cf.y < 0.0 || cf.x >= w || cf.y >= h) return vec4(0.0);
    vec2 f = g - cf;
    vec4 m = texelFetch(cell_mask, ivec2(cf), 0);
    int kind = int(m.r * 255.0 + 0.5);
    int green = int(m.g * 255.0 + 0.5);
    int blue = int(m.b * 255.0 + 0.5);
    float p = patch_at(px);
    float n = hash12(floor(px * density));
    vec4 c;
    if (mode == 1) c = road_rim(px, f, kind, green, p, n);
    else if (mode == 2) c = water(px, f, kind, blue, p, n);
    else c = land(px, g, f, kind, green, p, n);
    return c * COLOR;
}
