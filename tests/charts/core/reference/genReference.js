// Writes the outside reference values of the chart tests: a fixed series of day bars and what
// the technicalindicators library computes from it. Run once with `npm ci && node genReference.js`;
// the outputs under ../fixtures are committed, so the tests need no registry.
'use strict';
const fs = require('fs');
const path = require('path');
const ti = require('technicalindicators');

const out = path.join(__dirname, '..', 'fixtures');
const f32 = Math.fround;

// A deterministic walk (LCG), prices with two decimals stored as 32-bit floats as the day files do.
let seed = 20240917;
function rnd() {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
}
const r2 = (x) => Math.round(x * 100) / 100;
const bars = [];
let close = 12.0;
const day = new Date(Date.UTC(2020, 0, 2));
while (bars.length < 400) {
  const wd = day.getUTCDay();
  if (wd !== 0 && wd !== 6) {
    let open = r2(close * (1 + (rnd() - 0.5) * 0.02));
    const c = r2(Math.max(1, close * (1 + (rnd() - 0.5) * 0.06)));
    const high = r2(Math.max(open, c) + 0.01 + rnd() * 0.3);
    let low = r2(Math.min(open, c) - 0.01 - rnd() * 0.3);
    // Every seventh bar (from bar 3, so several inside ARBR's first window) opens at its low.
    if (bars.length % 7 === 3) {
      low = Math.min(open, c);
      open = low;
    }
    const vol = Math.round(10000 + rnd() * 90000);
    const date = day.getUTCFullYear() * 10000 + (day.getUTCMonth() + 1) * 100 + day.getUTCDate();
    bars.push({ date, open: f32(open), high: f32(high), low: f32(low), close: f32(c), vol });
    close = c;
  }
  day.setUTCDate(day.getUTCDate() + 1);
}
const fmt = (x) => (x === undefined || Number.isNaN(x) ? 'nan' : x.toPrecision(17));
fs.writeFileSync(path.join(out, 'bars.csv'),
  bars.map((b) => [b.date, r2(b.open), r2(b.high), r2(b.low), r2(b.close), b.vol].join(',')).join('\n') + '\n');

const O = bars.map((b) => b.open), H = bars.map((b) => b.high), L = bars.map((b) => b.low), C = bars.map((b) => b.close);
// Each result is aligned with the newest bar: its k-th value belongs to bar n - len + k.
function write(name, cols) {
  const n = bars.length;
  const lines = [];
  for (let i = 0; i < n; ++i) {
    const row = [i];
    let any = false;
    for (const col of cols) {
      const k = i - (n - col.length);
      row.push(fmt(k >= 0 ? col[k] : undefined));
      any = any || k >= 0;
    }
    if (any) lines.push(row.join(','));
  }
  fs.writeFileSync(path.join(out, name), lines.join('\n') + '\n');
}

write('ti_sma20.csv', [ti.SMA.calculate({ period: 20, values: C })]);
write('ti_ema12.csv', [ti.EMA.calculate({ period: 12, values: C })]);
const bb = ti.BollingerBands.calculate({ period: 26, values: C, stdDev: 2 });
write('ti_boll26_2.csv', [bb.map((x) => x.middle), bb.map((x) => x.upper), bb.map((x) => x.lower)]);
write('ti_cci14.csv', [ti.CCI.calculate({ period: 14, high: H, low: L, close: C })]);
write('ti_psar.csv', [ti.PSAR.calculate({ step: 0.02, max: 0.2, high: H, low: L })]);
const st = ti.Stochastic.calculate({ period: 9, signalPeriod: 3, high: H, low: L, close: C });
write('ti_stoch9.csv', [st.map((x) => x.k)]);
console.log('wrote', bars.length, 'bars');
