-- Table record of the pending-transfer database sendtmp.mdb: the record database's table
-- (record.sql, run first) without productbarcode, so 65 columns and the item groups start at
-- position 17.
ALTER TABLE record DROP COLUMN productbarcode;
