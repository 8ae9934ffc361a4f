-- The central record database that the stations send their records to (PostgreSQL 15).
-- The program creates this schema itself when it connects with a role allowed to; a database
-- administrator who prefers to create it by hand runs this file once as the owner:
--   psql -d DATABASE -f central.sql
-- Table record holds the 66 columns of a station's record table, in their order, then the
-- station that sent the row, the record's digest (SHA-256 over its 66 columns, taken by the
-- station when it stored the record) and the time the server received it. A station sends each
-- record until the server has it, so (station, mainid, digest) is unique: a repeated delivery adds
-- nothing, and two different records that share a mainid (two tests ended within one second) are
-- both kept.
BEGIN;
-- Two stations that find the database empty at the same moment create it one after the other.
SELECT pg_advisory_xact_lock(7315001);

CREATE TABLE IF NOT EXISTS record (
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
  allpass BOOLEAN DEFAULT false,
  SamplePro TEXT DEFAULT '',
  SampleNum TEXT DEFAULT '',
  remark TEXT DEFAULT '',
  kind1 SMALLINT DEFAULT 0,
  output1 TEXT DEFAULT '',
  measured1 TEXT DEFAULT '',
  pass1 BOOLEAN DEFAULT true,
  time1 TEXT DEFAULT '',
  first1 TEXT DEFAULT '',
  second1 TEXT DEFAULT '',
  third1 TEXT DEFAULT '',
  kind2 SMALLINT DEFAULT 0,
  output2 TEXT DEFAULT '',
  measured2 TEXT DEFAULT '',
  pass2 BOOLEAN DEFAULT true,
  time2 TEXT DEFAULT '',
  first2 TEXT DEFAULT '',
  second2 TEXT DEFAULT '',
  third2 TEXT DEFAULT '',
  kind3 SMALLINT DEFAULT 0,
  output3 TEXT DEFAULT '',
  measured3 TEXT DEFAULT '',
  pass3 BOOLEAN DEFAULT true,
  time3 TEXT DEFAULT '',
  first3 TEXT DEFAULT '',
  second3 TEXT DEFAULT '',
  third3 TEXT DEFAULT '',
  kind4 SMALLINT DEFAULT 0,
  output4 TEXT DEFAULT '',
  measured4 TEXT DEFAULT '',
  pass4 BOOLEAN DEFAULT true,
  time4 TEXT DEFAULT '',
  first4 TEXT DEFAULT '',
  second4 TEXT DEFAULT '',
  third4 TEXT DEFAULT '',
  kind5 SMALLINT DEFAULT 0,
  output5 TEXT DEFAULT '',
  measured5 TEXT DEFAULT '',
  pass5 BOOLEAN DEFAULT true,
  time5 TEXT DEFAULT '',
  first5 TEXT DEFAULT '',
  second5 TEXT DEFAULT '',
  third5 TEXT DEFAULT '',
  kind6 SMALLINT DEFAULT 0,
  output6 TEXT DEFAULT '',
  measured6 TEXT DEFAULT '',
  pass6 BOOLEAN DEFAULT true,
  time6 TEXT DEFAULT '',
  first6 TEXT DEFAULT '',
  second6 TEXT DEFAULT '',
  third6 TEXT DEFAULT '',
  station TEXT NOT NULL,
  digest TEXT NOT NULL DEFAULT '',
  received TIMESTAMPTZ NOT NULL DEFAULT now(),
  id BIGSERIAL PRIMARY KEY,
  CONSTRAINT record_station_mainid_digest UNIQUE (station, mainid, digest)
);

-- Version 1 kept one record per (station, mainid) and dropped a second, different one in silence.
-- Its rows keep an empty digest.
ALTER TABLE record ADD COLUMN IF NOT EXISTS digest TEXT NOT NULL DEFAULT '';
ALTER TABLE record DROP CONSTRAINT IF EXISTS record_station_mainid;
DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = 'record_station_mainid_digest') THEN
    ALTER TABLE record ADD CONSTRAINT record_station_mainid_digest
      UNIQUE (station, mainid, digest);
  END IF;
END
$$;

-- Version 5: each record's seal and its place in the station's seal chain, as the station
-- stored it in its record file: the chain (the name its record file gave it), the seal's number and the
-- record's row id there, the seal before it and its own. Rows of older stations have none.
ALTER TABLE record ADD COLUMN IF NOT EXISTS seal_chain TEXT;
ALTER TABLE record ADD COLUMN IF NOT EXISTS seal_seq BIGINT;
ALTER TABLE record ADD COLUMN IF NOT EXISTS seal_row BIGINT;
ALTER TABLE record ADD COLUMN IF NOT EXISTS seal_previous BYTEA;
ALTER TABLE record ADD COLUMN IF NOT EXISTS seal BYTEA;
CREATE INDEX IF NOT EXISTS record_seal_chain ON record (station, seal_chain, seal_seq);

-- The query conditions: product name by prefix, type, number, barcode, test date, verdict,
-- station.
CREATE INDEX IF NOT EXISTS record_productname ON record (productname text_pattern_ops);
CREATE INDEX IF NOT EXISTS record_producttype ON record (producttype);
CREATE INDEX IF NOT EXISTS record_productno ON record (productno);
CREATE INDEX IF NOT EXISTS record_productbarcode ON record (productbarcode);
CREATE INDEX IF NOT EXISTS record_testdate ON record (testdate);
CREATE INDEX IF NOT EXISTS record_allpass ON record (allpass);
CREATE INDEX IF NOT EXISTS record_station ON record (station);
-- The quality board: a station's newest tests.
CREATE INDEX IF NOT EXISTS record_station_id ON record (station, id);

-- The version of this schema, kept below.
CREATE TABLE IF NOT EXISTS schema_version (
  version INTEGER NOT NULL
);

-- Each station writes only as itself. A station's login role is a member of central_station and
-- is named in station_role with the station names it may insert under; it may read the
-- records and never update or delete them. Members of central_reader may only read, for queries
-- and statistics. The table's owner (the administrator, or a station program allowed to create
-- this schema) is not bound by the policies.
-- A role may have more than one name: a renamed station still sends the backlog stored under
-- its old name.
CREATE TABLE IF NOT EXISTS station_role (
  role_name NAME NOT NULL,
  station TEXT NOT NULL,
  PRIMARY KEY (role_name, station)
);
ALTER TABLE record ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS record_insert_own_station ON record;
CREATE POLICY record_insert_own_station ON record FOR INSERT
  WITH CHECK (EXISTS (SELECT 1 FROM station_role s
                      WHERE s.role_name = current_user AND s.station = record.station));
DROP POLICY IF EXISTS record_read ON record;
CREATE POLICY record_read ON record FOR SELECT USING (true);

-- The quality board (tester-board) is told of every stored record without reading the table
-- over and over: each row committed raises notification "record_stored" carrying its id.
-- PostgreSQL delivers it at the commit, so the board never sees a row that is not there.
CREATE OR REPLACE FUNCTION record_stored_notify() RETURNS trigger
  LANGUAGE plpgsql AS $$
BEGIN
  PERFORM pg_notify('record_stored', NEW.id::text);
  RETURN NULL;
END
$$;
DROP TRIGGER IF EXISTS record_stored ON record;
CREATE TRIGGER record_stored AFTER INSERT ON record
  FOR EACH ROW EXECUTE FUNCTION record_stored_notify();

-- Each station's heartbeat, written by its sender every 10 s: when it was last heard, how many
-- records wait in its outbox, the state of its tester line and its program version. A station
-- writes only its own rows (the station names station_role gives its role), as for records.
CREATE TABLE IF NOT EXISTS station_status (
  station TEXT PRIMARY KEY,
  last_seen TIMESTAMPTZ NOT NULL DEFAULT now(),
  outbox_waiting BIGINT NOT NULL DEFAULT 0,
  line_state TEXT NOT NULL DEFAULT '',
  program_version TEXT NOT NULL DEFAULT ''
);
ALTER TABLE station_status ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS station_status_insert_own ON station_status;
CREATE POLICY station_status_insert_own ON station_status FOR INSERT
  WITH CHECK (EXISTS (SELECT 1 FROM station_role s
                      WHERE s.role_name = current_user AND s.station = station_status.station));
DROP POLICY IF EXISTS station_status_update_own ON station_status;
CREATE POLICY station_status_update_own ON station_status FOR UPDATE
  USING (EXISTS (SELECT 1 FROM station_role s
                 WHERE s.role_name = current_user AND s.station = station_status.station))
  WITH CHECK (EXISTS (SELECT 1 FROM station_role s
                      WHERE s.role_name = current_user AND s.station = station_status.station));
DROP POLICY IF EXISTS station_status_read ON station_status;
CREATE POLICY station_status_read ON station_status FOR SELECT USING (true);

-- The stations' public keys (Ed25519), which check the heads they sign. A station registers its
-- key on its first contact; a different key is registered only when the station's operator has
-- confirmed it on the station. Keys are never removed, so the chains an older key signed stay
-- checkable; the newest row is the station's key now.
CREATE TABLE IF NOT EXISTS station_key (
  id BIGSERIAL PRIMARY KEY,
  station TEXT NOT NULL,
  public_key BYTEA NOT NULL CHECK (length(public_key) = 32),
  registered TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS station_key_station ON station_key (station, id);
ALTER TABLE station_key ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS station_key_insert_own ON station_key;
CREATE POLICY station_key_insert_own ON station_key FOR INSERT
  WITH CHECK (EXISTS (SELECT 1 FROM station_role s
                      WHERE s.role_name = current_user AND s.station = station_key.station));
DROP POLICY IF EXISTS station_key_read ON station_key;
CREATE POLICY station_key_read ON station_key FOR SELECT USING (true);

-- The newest head of each station's seal chain, as the station signed it after sealing the record
-- numbered `sealed`: what ties the chain's end to the station's key. Written with the records; a
-- head only ever moves forward.
CREATE TABLE IF NOT EXISTS seal_head (
  station TEXT NOT NULL,
  chain TEXT NOT NULL,
  station_key BYTEA NOT NULL,
  first_row BIGINT NOT NULL,
  older_rows BIGINT NOT NULL,
  sealed BIGINT NOT NULL,
  last_row BIGINT NOT NULL,
  last_seal BYTEA NOT NULL,
  signature BYTEA NOT NULL,
  received TIMESTAMPTZ NOT NULL DEFAULT now(),
  PRIMARY KEY (station, chain)
);
ALTER TABLE seal_head ENABLE ROW LEVEL SECURITY;
DROP POLICY IF EXISTS seal_head_insert_own ON seal_head;
CREATE POLICY seal_head_insert_own ON seal_head FOR INSERT
  WITH CHECK (EXISTS (SELECT 1 FROM station_role s
                      WHERE s.role_name = current_user AND s.station = seal_head.station));
DROP POLICY IF EXISTS seal_head_update_own ON seal_head;
CREATE POLICY seal_head_update_own ON seal_head FOR UPDATE
  USING (EXISTS (SELECT 1 FROM station_role s
                 WHERE s.role_name = current_user AND s.station = seal_head.station))
  WITH CHECK (EXISTS (SELECT 1 FROM station_role s
                      WHERE s.role_name = current_user AND s.station = seal_head.station));
DROP POLICY IF EXISTS seal_head_read ON seal_head;
CREATE POLICY seal_head_read ON seal_head FOR SELECT USING (true);

-- The group roles need a role with CREATEROLE (or a superuser); a role that may create the
-- tables but not roles leaves them to the administrator's run of this file.
DO $$
DECLARE
  may_create_roles BOOLEAN;
BEGIN
  SELECT rolsuper OR rolcreaterole INTO may_create_roles FROM pg_roles
    WHERE rolname = current_user;
  IF may_create_roles AND NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'central_station')
  THEN
    CREATE ROLE central_station NOLOGIN;
  END IF;
  IF may_create_roles AND NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'central_reader')
  THEN
    CREATE ROLE central_reader NOLOGIN;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'central_station') THEN
    REVOKE ALL ON record, station_role, schema_version, station_status, station_key, seal_head
      FROM central_station;
    GRANT INSERT, SELECT ON record TO central_station;
    GRANT INSERT, UPDATE, SELECT ON station_status TO central_station;
    GRANT INSERT, SELECT ON station_key TO central_station;
    GRANT INSERT, UPDATE, SELECT ON seal_head TO central_station;
    GRANT USAGE ON SEQUENCE record_id_seq, station_key_id_seq TO central_station;
    GRANT SELECT ON station_role, schema_version TO central_station;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'central_reader') THEN
    REVOKE ALL ON record, station_role, schema_version, station_status, station_key, seal_head
      FROM central_reader;
    GRANT SELECT ON record, schema_version, station_status, station_key, seal_head
      TO central_reader;
  END IF;
END
$$;

-- The version of this schema; a program that finds a newer one leaves it alone.
INSERT INTO schema_version (version)
  SELECT 5 WHERE NOT EXISTS (SELECT 1 FROM schema_version);
UPDATE schema_version SET version = 5 WHERE version < 5;

COMMIT;
