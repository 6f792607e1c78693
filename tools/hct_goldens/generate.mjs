// Writes the golden values that tests/ui/theme/hct_golden_test.cpp checks our colour maths against:
// HCT conversions both ways, the dark tonal-spot scheme (standard contrast) of 20 seeds, harmonized
// colours and tone contrast helpers, all computed by an independent implementation of the published
// dynamic-colour algorithm.
//
// Not run at build or test time. To regenerate, in a scratch folder outside the repository:
//   mkdir -p /tmp/oracle && cd /tmp/oracle && npm init -y && npm install @material/material-color-utilities@0.3.0
//   cp <repo>/tools/hct_goldens/generate.mjs . && node generate.mjs > <repo>/tests/ui/theme/fixtures/hct_golden.txt

import {
  Blend, Contrast, Hct, MaterialDynamicColors as M, SchemeTonalSpot,
} from '@material/material-color-utilities';

const VERSION = '0.3.0';

// A small deterministic generator, so the same inputs come out on every run.
let state = 0x2545f491;
function next() {
  state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
  return state / 4294967296;
}
const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');
const out = [];
out.push(`# Golden colour values from @material/material-color-utilities ${VERSION}; see tools/hct_goldens/generate.mjs.`);
out.push('# argb2hct <argb> <hue> <chroma> <tone> | hct2argb <hue> <chroma> <tone> <argb>');
out.push('# scheme <seed> <role>=<argb>... | harmonize <design> <source> <argb>');
out.push('# ratio <toneA> <toneB> <ratio> | lighter|darker <tone> <ratio> <tone or -1>');

// Colour to HCT: edges of the cube, greys, primaries, then random colours.
const argbInputs = [0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF,
  0xFFFF00FF, 0xFF808080, 0xFF010101, 0xFFFEFEFE, 0xFF4C1D95, 0xFF34C77B, 0xFFF2A93B, 0xFF5AA2F0,
  0xFF0B0B11, 0xFF2E1065];
while (argbInputs.length < 110) argbInputs.push((0xFF000000 | Math.floor(next() * 0x1000000)) >>> 0);
for (const argb of argbInputs) {
  const h = Hct.fromInt(argb);
  out.push(`argb2hct ${hex(argb)} ${h.hue} ${h.chroma} ${h.tone}`);
}

// HCT to colour: in and out of gamut, the solver's shortcuts (chroma ~0, tone 0 and 100), and
// fractional values.
const hctInputs = [[0, 0, 50], [120, 0.00005, 40], [200, 50, 0], [200, 50, 100], [30, 200, 50],
  [282.3, 36, 80], [282.3, 36, 30], [25, 84, 80], [359.99, 120, 60], [-30, 40, 50], [390, 40, 50],
  [100, 150, 99.5], [250, 150, 0.5], [60, 48, 68], [180, 16, 90]];
while (hctInputs.length < 210) {
  hctInputs.push([next() * 360, next() * 130, next() * 100]);
}
for (const [hue, chroma, tone] of hctInputs) {
  out.push(`hct2argb ${hue} ${chroma} ${tone} ${hex(Hct.from(hue, chroma, tone).toInt())}`);
}

// Dark tonal-spot schemes at standard contrast.
const roles = ['primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer', 'inversePrimary',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'surface', 'surfaceDim', 'surfaceBright', 'surfaceContainerLowest', 'surfaceContainerLow',
  'surfaceContainer', 'surfaceContainerHigh', 'surfaceContainerHighest', 'onSurface',
  'surfaceVariant', 'onSurfaceVariant', 'inverseSurface', 'inverseOnSurface', 'outline',
  'outlineVariant', 'shadow', 'scrim', 'surfaceTint'];
const seeds = [0xFF4C1D95, 0xFF4C1D96, 0xFF000000, 0xFFFFFFFF, 0xFF808080, 0xFFFF0000, 0xFF00FF00,
  0xFF0000FF, 0xFFFFEB3B, 0xFF34C77B];
while (seeds.length < 20) seeds.push((0xFF000000 | Math.floor(next() * 0x1000000)) >>> 0);
for (const seed of seeds) {
  const scheme = new SchemeTonalSpot(Hct.fromInt(seed), true, 0.0);
  out.push(`scheme ${hex(seed)} ` + roles.map((r) => `${r}=${hex(M[r].getArgb(scheme))}`).join(' '));
}

// Harmonize: the status colours against the seeds, and a few hue distances around the 15° cap.
const designs = [0xFF34C77B, 0xFFF2A93B, 0xFF5AA2F0];
for (const seed of seeds) for (const design of designs) {
  out.push(`harmonize ${hex(design)} ${hex(seed)} ${hex(Blend.harmonize(design, seed))}`);
}
for (let i = 0; i < 20; i++) {
  const design = (0xFF000000 | Math.floor(next() * 0x1000000)) >>> 0;
  const source = (0xFF000000 | Math.floor(next() * 0x1000000)) >>> 0;
  out.push(`harmonize ${hex(design)} ${hex(source)} ${hex(Blend.harmonize(design, source))}`);
}

// Tone contrast.
for (const [a, b] of [[0, 100], [50, 50], [24, 80], [6, 90], [30, 90], [-5, 105]]) {
  out.push(`ratio ${a} ${b} ${Contrast.ratioOfTones(a, b)}`);
}
for (const [tone, ratio] of [[24, 3], [24, 4.5], [80, 4.5], [90, 7], [50, 21], [0, 3]]) {
  out.push(`lighter ${tone} ${ratio} ${Contrast.lighter(tone, ratio)}`);
  out.push(`darker ${tone} ${ratio} ${Contrast.darker(tone, ratio)}`);
}

process.stdout.write(out.join('\n') + '\n');
