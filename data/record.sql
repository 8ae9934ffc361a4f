-- Table record of a record database (the template record.mdb): 66 columns. The columns by
-- position: 0-7 the header, 8-17 the test information, the verdict and the sampling texts,
-- 18-65 six item groups of eight (kind, output, measured, pass, time, first, second, third).
-- remark is spare: the program neither reads nor writes it.
CREATE TABLE record (
  mainid TEXT DEFAULT '',
  corporation TEXT DEFAULT '',
  corporationno TEXT DEFAULT '',
  testdate TEXT DEFAULT '',
  testtime TEXT DEFAULT '',
  productname TEXT DEFAULT '',
  producttype TEXT DEFAULT '',
  productno TEXT DEFAULT '',
  productbarcode TEXT DEFAULT '',
  testname TEXT DEFAULT '',
  lineno TEXT DEFAULT '',
  orderno TEXT DEFAULT '',
  checkno TEXT DEFAULT '',
  blocknum TEXT DEFAULT '',
  allpass BOOLEAN DEFAULT 0,
  SamplePro TEXT DEFAULT '',
  SampleNum TEXT DEFAULT '',
  remark TEXT DEFAULT '',
  kind1 SMALLINT DEFAULT 0,
  output1 TEXT DEFAULT '',
  measured1 TEXT DEFAULT '',
  pass1 BOOLEAN DEFAULT 1,
  time1 TEXT DEFAULT '',
  first1 TEXT DEFAULT '',
  second1 TEXT DEFAULT '',
  third1 TEXT DEFAULT '',
  kind2 SMALLINT DEFAULT 0,
  output2 TEXT DEFAULT '',
  measured2 TEXT DEFAULT '',
  pass2 BOOLEAN DEFAULT 1,
  time2 TEXT DEFAULT '',
  first2 TEXT DEFAULT '',
  second2 TEXT DEFAULT '',
  third2 TEXT DEFAULT '',
  kind3 SMALLINT DEFAULT 0,
  output3 TEXT DEFAULT '',
  measured3 TEXT DEFAULT '',
  pass3 BOOLEAN DEFAULT 1,
  time3 TEXT DEFAULT '',
  first3 TEXT DEFAULT '',
  second3 TEXT DEFAULT '',
  third3 TEXT DEFAULT '',
  kind4 SMALLINT DEFAULT 0,
  output4 TEXT DEFAULT '',
  measured4 TEXT DEFAULT '',
  pass4 BOOLEAN DEFAULT 1,
  time4 TEXT DEFAULT '',
  first4 TEXT DEFAULT '',
  second4 TEXT DEFAULT '',
  third4 TEXT DEFAULT '',
  kind5 SMALLINT DEFAULT 0,
  output5 TEXT DEFAULT '',
  measured5 TEXT DEFAULT '',
  pass5 BOOLEAN DEFAULT 1,
  time5 TEXT DEFAULT '',
  first5 TEXT DEFAULT '',
  second5 TEXT DEFAULT '',
  third5 TEXT DEFAULT '',
  kind6 SMALLINT DEFAULT 0,
  output6 TEXT DEFAULT '',
  measured6 TEXT DEFAULT '',
  pass6 BOOLEAN DEFAULT 1,
  time6 TEXT DEFAULT '',
  first6 TEXT DEFAULT '',
  second6 TEXT DEFAULT '',
  third6 TEXT DEFAULT ''
);

-- The columns the record query looks up, so that a query on a file of a million records reads
-- only the records it finds. RecordIndexes in the program holds the same list and adds it to a
-- record database made without it.
CREATE INDEX IF NOT EXISTS record_productname ON record (productname);
CREATE INDEX IF NOT EXISTS record_producttype ON record (producttype);
CREATE INDEX IF NOT EXISTS record_productno ON record (productno);
CREATE INDEX IF NOT EXISTS record_productbarcode ON record (productbarcode);
CREATE INDEX IF NOT EXISTS record_testdate ON record (testdate);
CREATE INDEX IF NOT EXISTS record_allpass ON record (allpass);

-- The yield statistics count within the first three alone, never reading the records
-- themselves: the tests and verdicts per day and hour, and each product's first test (by
-- barcode, else by product number). The fourth leads to the failed tests of a date range, the
-- only records whose items are read.
CREATE INDEX IF NOT EXISTS record_testdate_verdict ON record (testdate, testtime, allpass);
CREATE INDEX IF NOT EXISTS record_barcode_first ON record (productbarcode, testdate, testtime, allpass);
CREATE INDEX IF NOT EXISTS record_productno_first ON record (productno, productbarcode, testdate, testtime, allpass);
CREATE INDEX IF NOT EXISTS record_failed_testdate ON record (allpass, testdate);
