-- The settings database sysset.mdb: the one SoftSet row and the 99 paraSet rows. The FTP
-- fields are filled in from the program's defaults by the generator, which holds them.

CREATE TABLE SoftSet (
  Corporation TEXT DEFAULT '',
  CorporationNo TEXT DEFAULT '',
  ProductName TEXT DEFAULT '',
  ProductType TEXT DEFAULT '',
  ProductNo TEXT DEFAULT '',
  TestName TEXT DEFAULT '',
  LineNo TEXT DEFAULT '',
  OrderNo TEXT DEFAULT '',
  CheckNo TEXT DEFAULT '',
  BlockNo TEXT DEFAULT '',
  STARTway SMALLINT DEFAULT 3,
  BarCode BOOLEAN DEFAULT 0,
  BarCom TEXT DEFAULT '',
  Testport TEXT DEFAULT '',
  TestBaudrate TEXT DEFAULT '',
  GroupNow SMALLINT DEFAULT 1,
  FTPen BOOLEAN DEFAULT 0,
  AutoSend BOOLEAN DEFAULT 0,
  FTPaddress TEXT DEFAULT '',
  FTPport TEXT DEFAULT '',
  FTPuserID TEXT DEFAULT '',
  FTPpassword TEXT DEFAULT '',
  FTPpath TEXT DEFAULT ''
);

INSERT INTO SoftSet (Corporation, CorporationNo, ProductName, ProductType, ProductNo, TestName,
                     LineNo, OrderNo, CheckNo, BlockNo, STARTway, BarCode, BarCom, Testport,
                     TestBaudrate, GroupNow, FTPen, AutoSend)
VALUES ('示例电器有限公司', 'A01', '电热水壶', 'DK-1500-220V-1500W', 'P0001', '张三',
        '01', 'DD20240001', 'BJ0001', '500', 3, 0, 'Com2', 'Com1', '9600', 1, 0, 0);

-- Positions 0 to 32 as the parameter window reads them: GroupNo, Frequ, Goon, then for each
-- slot n the kind (Term), first (Export), second (Over) and third (Ext) parameter and the time.
CREATE TABLE paraSet (
  GroupNo INTEGER NOT NULL,
  Frequ INTEGER DEFAULT 50,
  Goon BOOLEAN DEFAULT 1,
  Term1 SMALLINT DEFAULT 0, Export1 TEXT DEFAULT ' ', Over1 TEXT DEFAULT ' ',
  Ext1 TEXT DEFAULT ' ', Time1 TEXT DEFAULT '',
  Term2 SMALLINT DEFAULT 0, Export2 TEXT DEFAULT ' ', Over2 TEXT DEFAULT ' ',
  Ext2 TEXT DEFAULT ' ', Time2 TEXT DEFAULT '',
  Term3 SMALLINT DEFAULT 0, Export3 TEXT DEFAULT ' ', Over3 TEXT DEFAULT ' ',
  Ext3 TEXT DEFAULT ' ', Time3 TEXT DEFAULT '',
  Term4 SMALLINT DEFAULT 0, Export4 TEXT DEFAULT ' ', Over4 TEXT DEFAULT ' ',
  Ext4 TEXT DEFAULT ' ', Time4 TEXT DEFAULT '',
  Term5 SMALLINT DEFAULT 0, Export5 TEXT DEFAULT ' ', Over5 TEXT DEFAULT ' ',
  Ext5 TEXT DEFAULT ' ', Time5 TEXT DEFAULT '',
  Term6 SMALLINT DEFAULT 0, Export6 TEXT DEFAULT ' ', Over6 TEXT DEFAULT ' ',
  Ext6 TEXT DEFAULT ' ', Time6 TEXT DEFAULT ''
);

-- Every group starts as the full sequence of the six kinds with each kind's own defaults,
-- 50 Hz, going on after a failed item: whichever group the operator picks is ready to run
-- and only needs the values of the product at hand.
WITH RECURSIVE groups(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM groups WHERE n < 99)
INSERT INTO paraSet
SELECT n, 50, 1,
       1, '25', '500', ' ', '2',
       2, '1000', '1', ' ', '2',
       3, '1500', '20.50', '冷态', '2',
       4, '220', '20.50', '动态', '2',
       5, '220', '1000', '6000', '4',
       6, '220', '1.0', '20.0', '4'
FROM groups ORDER BY n;
