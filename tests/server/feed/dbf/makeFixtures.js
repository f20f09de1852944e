// Writes the exchange quote-file fixtures of the feed tests with dbffile, an outside dBASE
// writer, in the two exchanges' column layouts. Run once with `npm ci && node makeFixtures.js`;
// the files under ../fixtures are committed, so the tests need no registry.
'use strict';
const fs = require('fs');
const path = require('path');
const {DBFFile} = require('dbffile');

const out = path.join(__dirname, '..', 'fixtures');

const C = (name, size) => ({name, type: 'C', size});
const N = (name, size, decimalPlaces = 0) => ({name, type: 'N', size, decimalPlaces});

// Shanghai: 30 columns, 265-byte rows.
const SH = [
  C('S1', 6), C('S2', 8), N('S3', 8, 3), N('S4', 8, 3), N('S5', 12), N('S6', 8, 3), N('S7', 8, 3),
  N('S8', 8, 3), N('S9', 8, 3), N('S10', 8, 3), N('S11', 10), N('S13', 8, 3), N('S15', 10),
  N('S16', 8, 3), N('S17', 10), N('S18', 8, 3), N('S19', 10), N('S25', 10), N('S26', 8, 3),
  N('S27', 10), N('S28', 8, 3), N('S29', 10), N('S21', 8, 3), N('S22', 10), N('S23', 8, 3),
  N('S24', 10), N('S30', 8, 3), N('S31', 10), N('S32', 8, 3), N('S33', 10),
];

// Shenzhen: 36 columns, 352-byte rows.
const SZ = [
  C('HQZQDM', 6), C('HQZQJC', 8), N('HQZRSP', 9, 3), N('HQJRKP', 9, 3), N('HQZJCJ', 9, 3),
  N('HQCJSL', 12), N('HQCJJE', 17, 3), N('HQCJBS', 9), N('HQZGCJ', 9, 3), N('HQZDCJ', 9, 3),
  N('HQSYL1', 7, 2), N('HQSYL2', 7, 2), N('HQJSD1', 9, 3), N('HQJSD2', 9, 3), N('HQHYCC', 12),
  N('HQSJW5', 9, 3), N('HQSSL5', 12), N('HQSJW4', 9, 3), N('HQSSL4', 12), N('HQSJW3', 9, 3),
  N('HQSSL3', 12), N('HQSJW2', 9, 3), N('HQSSL2', 12), N('HQSJW1', 9, 3), N('HQSSL1', 12),
  N('HQBJW1', 9, 3), N('HQBSL1', 12), N('HQBJW2', 9, 3), N('HQBSL2', 12), N('HQBJW3', 9, 3),
  N('HQBSL3', 12), N('HQBJW4', 9, 3), N('HQBSL4', 12), N('HQBJW5', 9, 3), N('HQBSL5', 12),
];

// A Shanghai snapshot row: date in S6, time in S2, closing marker in S11.
function shSnap(date, time, marker = 0) {
  return {S1: '000000', S2: String(time), S6: date, S11: marker};
}
// A Shanghai quote row; the order book around the price.
function shRow(code, name, yclose, open, high, low, price, volume, amount) {
  return {
    S1: code, S2: name, S3: yclose, S4: open, S5: amount, S6: high, S7: low, S8: price,
    S9: price - 0.01, S10: price + 0.01, S11: volume, S13: 12.5, S15: 1100, S16: price - 0.02, S17: 1200,
    S18: price - 0.03, S19: 1300, S25: 2100, S26: price + 0.02, S27: 2200, S28: price + 0.03, S29: 2300,
    S21: price - 0.04, S22: 1400, S23: price - 0.05, S24: 1500, S30: price + 0.04, S31: 2400,
    S32: price + 0.05, S33: 2500,
  };
}
function shFile(date, time, price600000, marker = 0) {
  return [
    shSnap(date, time, marker),
    shRow('000001', '上证指数', 3050.1, 3051.2, 3060.5, 3040.25, 3055.75, 123456789, 987654321),
    shRow('600000', '浦发银行', 10.2, 10.25, 10.6, 10.1, price600000, 500000, 5150000),
    shRow('600004', '白云机场', 14, 0, 0, 0, 0, 0, 0),
  ];
}

// A Shenzhen snapshot row: date in the name, time in HQCJBS, flag in HQCJSL, index factor in HQZRSP.
function szSnap(date, time, flag = 0, factor = 1.5) {
  return {HQZQDM: '000000', HQZQJC: String(date), HQZRSP: factor, HQCJSL: flag, HQCJBS: time};
}
function szRow(code, name, yclose, open, high, low, price, volume, amount) {
  return {
    HQZQDM: code, HQZQJC: name, HQZRSP: yclose, HQJRKP: open, HQZJCJ: price, HQCJSL: volume, HQCJJE: amount,
    HQCJBS: 321, HQZGCJ: high, HQZDCJ: low, HQSYL1: 15.5, HQSYL2: 16.25, HQJSD1: 0.5, HQJSD2: 0.75,
    HQHYCC: 77, HQSJW5: price + 0.05, HQSSL5: 2500, HQSJW4: price + 0.04, HQSSL4: 2400, HQSJW3: price + 0.03,
    HQSSL3: 2300, HQSJW2: price + 0.02, HQSSL2: 2200, HQSJW1: price + 0.01, HQSSL1: 2100,
    HQBJW1: price - 0.01, HQBSL1: 1100, HQBJW2: price - 0.02, HQBSL2: 1200, HQBJW3: price - 0.03,
    HQBSL3: 1300, HQBJW4: price - 0.04, HQBSL4: 1400, HQBJW5: price - 0.05, HQBSL5: 1500,
  };
}
function szFile(date, time, flag = 0, without = []) {
  const rows = [
    szSnap(date, time, flag),
    szRow('000001', '平安银行', 11.5, 11.6, 11.9, 11.4, 11.8, 300000, 3540000.5),
    szRow('399001', '深证成指', 6500, 6510, 6550, 6490, 6520, 100, 200),
    szRow('399002', '深成指R', 7000, 7010, 7050, 6990, 7020, 300, 400),
    szRow('399003', '成份Ｂ指', 3000, 3010, 3050, 2990, 3020, 500, 600),
    szRow('395001', '主板Ａ股', 0, 0, 0, 0, 0, 1000000, 11000000.25),
    szRow('395002', '主板Ｂ股', 0, 0, 0, 0, 0, 200000, 2200000),
    szRow('395003', '中小板', 0, 0, 0, 0, 0, 3000000, 33000000.5),
    szRow('395004', '创业板', 0, 0, 0, 0, 0, 4000000, 44000000.25),
    szRow('395099', '总成交', 0, 0, 0, 0, 0, 9900000, 99000000),
  ];
  return rows.filter((r) => !without.includes(r.HQZQDM));
}

async function write(name, fields, rows) {
  const file = path.join(out, name);
  if (fs.existsSync(file)) fs.unlinkSync(file);
  const dbf = await DBFFile.create(file, fields, {encoding: 'gbk'});
  await dbf.appendRecords(rows);
}

(async () => {
  fs.mkdirSync(out, {recursive: true});
  // Thursday 2026-12-17.
  await write('sh_0935.dbf', SH, shFile(20261217, 93500, 10.5));
  await write('sh_0936.dbf', SH, shFile(20261217, 93603, 10.55));
  await write('sh_0925.dbf', SH, shFile(20261217, 92500, 10.3));
  await write('sh_0930.dbf', SH, shFile(20261217, 93003, 10.4));
  await write('sh_prevday.dbf', SH, shFile(20261216, 150000, 10.2, 1111111111));
  await write('sh_saturday.dbf', SH, shFile(20261219, 93500, 10.5));
  await write('sh_closed.dbf', SH, shFile(20261217, 150500, 10.6, 1111111111));
  await write('sh_snapshot_only.dbf', SH, [shSnap(20261217, 93500)]);
  await write('sh_badtime.dbf', SH, [shSnap(20261217, 'x9:35'), shFile(20261217, 93500, 10.5)[2]]);
  // One more column: 266-byte rows.
  await write('sh_wide.dbf', SH.concat([C('EXTRA', 1)]), shFile(20261217, 93500, 10.5));
  await write('sz_0935.dbf', SZ, szFile(20261217, 93500));
  await write('sz_closed.dbf', SZ, szFile(20261217, 150300, 1));
  await write('sz_flag12.dbf', SZ, szFile(20261217, 93500, 12));
  await write('sz_no395003.dbf', SZ, szFile(20261217, 93500, 0, ['395003']));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
