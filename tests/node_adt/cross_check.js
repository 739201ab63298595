// Reads a table written by our store with node_adt, an independent reader of the format, and compares
// every record with what our store read back (one JSON object per line, the first one the columns).
//   node cross_check.js TABLE.ADT EXPECTED.jsonl
// node_adt reads no value of its own: a NULL text comes back as "", and a NULL logical, date or
// timestamp as some value, so NULLs are only checked for text.
'use strict';
const fs = require('fs');
const Adt = require('node_adt');

const [tablePath, expectedPath] = process.argv.slice(2);
const lines = fs.readFileSync(expectedPath, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
const expectedColumns = lines[0].columns;
const expectedRecords = lines.slice(1);
const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };

const isoDate = (d) => d.toISOString().slice(0, 10);
const dayMs = 86400000;

new Adt().open(tablePath, 'ISO-8859-1', (err, table) => {
  if (err) { console.error('node_adt cannot open the table:', err); process.exit(1); }
  check(table.header.recordCount === expectedRecords.length,
        `record count ${table.header.recordCount}, expected ${expectedRecords.length}`);
  check(JSON.stringify(table.columns) === JSON.stringify(expectedColumns),
        `columns ${JSON.stringify(table.columns)}, expected ${JSON.stringify(expectedColumns)}`);
  const records = [];
  table.eachRecord((err2, record) => {
    if (err2) { failures.push(`read error: ${err2}`); return; }
    records.push(record);
  });
  // Records may arrive asynchronously: compare once node has nothing left to do.
  let done = false;
  process.on('beforeExit', () => {
    if (done) return;
    done = true;
    table.close();
    compare(records);
  });
});

function compare(records) {
  check(records.length === expectedRecords.length, `${records.length} records read`);
  expectedRecords.forEach((want, i) => {
    const got = records[i] || {};
    const where = (k) => `record ${i + 1} ${k}: node_adt ${JSON.stringify(got[k])}, store ${JSON.stringify(want[k])}`;
    for (const k of ['Name', 'Code']) check(got[k] === (want[k] === null ? '' : want[k]), where(k));
    for (const k of ['Id', 'Ratio', 'Count', 'Small']) check(got[k] === want[k], where(k));
    if (want.Flag !== null) check(got.Flag === want.Flag, where('Flag'));
    if (want.At !== null) check(Buffer.isBuffer(got.At) && got.At.readInt32LE(0) === want.At, where('At'));
    if (want.Day !== null) check(got.Day instanceof Date && isoDate(got.Day) === want.Day, where('Day'));
    if (want.Stamp !== null) {
      const ok = got.Stamp instanceof Date && isoDate(got.Stamp) === want.Stamp[0] &&
                 ((got.Stamp.getTime() % dayMs) + dayMs) % dayMs === want.Stamp[1];
      check(ok, where('Stamp'));
    }
  });
  if (failures.length) {
    failures.forEach((f) => console.error(f));
    process.exit(1);
  }
  console.log(`node_adt read ${records.length} records of ${expectedColumns.length} columns as the store wrote them`);
}
