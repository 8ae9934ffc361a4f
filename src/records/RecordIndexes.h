#pragma once

class Database;

// The indexes on the columns that the record query looks up and the statistics count over. The
// template record.mdb carries them; a record database made without them gets them when the
// program opens it for writing.
class RecordIndexes {
public:
    // Adds whichever are missing, in one transaction; a read-only file is left as it is. Returns
    // whether the file has them all afterwards. A file that cannot take them is still a sound
    // record database, only slower to query.
    static bool ensure(Database& database);

private:
    static bool allPresent(Database& database);
    static void create(Database& database);
};
