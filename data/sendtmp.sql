-- Table record of the pending-transfer database sendtmp.mdb: the record database's table
-- (record.sql, run first) without productbarcode, so 65 columns and the item groups start at
-- position 17. The queue is never queried, so it keeps none of the record database's indexes.
DROP INDEX record_productname;
DROP INDEX record_producttype;
DROP INDEX record_productno;
DROP INDEX record_productbarcode;
DROP INDEX record_testdate;
DROP INDEX record_allpass;
DROP INDEX record_testdate_verdict;
DROP INDEX record_barcode_first;
DROP INDEX record_productno_first;
DROP INDEX record_failed_testdate;
ALTER TABLE record DROP COLUMN productbarcode;
