/*
 * Checks that an old record database opened for autosave gains the shipped template's indexes, and
 * that a read-only one is left byte for byte as it was. The helpers read index SQL straight from
 * sqlite_schema with plain SQLite, strip a copy of the template of its indexes, and read raw file
 * bytes. The first test opens the stripped copy through RecordSaving's autosave toggle. The second
 * calls RecordIndexes::ensure directly on a read-only Database.
 */
#include "records/RecordIndexes.h"
#include "common/AppState.h"
#include "platform/Database.h"
#include "platform/OrderedJobRunner.h"
#include "records/EndOfTestPipeline.h"
#include "records/RecordFileStore.h"
#include "records/RecordSaving.h"
#include "settings/Defaults.h"
#include "support/BuiltFiles.h"
#include "support/RecordingPrompter.h"
#include "support/ShippedAppDir.h"
#include "support/WithoutPermissionOverride.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// What an independent reader finds: the index definitions on table record.
QStringList indexesOf(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* list = nullptr;
    // Ordering by name lets two lists be compared with EXPECT_EQ, and the NOT NULL filter drops
    // the indexes SQLite makes itself for constraints, which have no SQL text.
    sqlite3_prepare_v2(db,
                       "SELECT sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'record' "
                       "AND sql IS NOT NULL ORDER BY name",
                       -1, &list, nullptr);
    QStringList found;
    while (sqlite3_step(list) == SQLITE_ROW) {
        found.append(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0))));
    }
    sqlite3_finalize(list);
    sqlite3_close(db);
    return found;
}

// A record database as older programs made it: the template without its indexes.
QString withoutIndexes(const ShippedAppDir& appDir, const QString& name) {
    const QString path = appDir.file(name);
    QFile::copy(appDir.file(QStringLiteral("record.mdb")), path);
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    for (const QString& sql : indexesOf(path)) {
        // The index name is the third space-separated word: for "CREATE INDEX idx ON record(x)",
        // section 2 gives idx.
        const QString index = sql.section(QLatin1Char(' '), 2, 2);
        sqlite3_exec(db, ("DROP INDEX " + index).toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return path;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(RecordIndexes, AFileOpenedForSavingGetsTheTemplatesIndexes) {
    ShippedAppDir appDir;
    const QStringList shipped = indexesOf(appDir.file(QStringLiteral("record.mdb")));
    ASSERT_EQ(shipped.size(), 10) << shipped.join('\n').toStdString();
    const QString old = withoutIndexes(appDir, QStringLiteral("old.mdb"));
    ASSERT_TRUE(indexesOf(old).isEmpty());

    AppState app;
    app.AppDir = appDir.path();
    RecordingPrompter prompter;
    OrderedJobRunner worker;
    EndOfTestPipeline pipeline(worker);
    RecordSaving saving(app, prompter, pipeline, worker, std::make_shared<RecordFileStore>());
    prompter.fileAnswers = {old};
    saving.toggleAutosave();
    // The file is opened on the worker, so autosaveOn and the indexes are checked only after it is
    // idle.
    ASSERT_TRUE(worker.waitForIdle(QDeadlineTimer(std::chrono::seconds(10))).isEmpty());
    ASSERT_TRUE(saving.autosaveOn()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(indexesOf(old), shipped);
}

TEST(RecordIndexes, AReadOnlyFileIsLeftAsItIs) {
    ShippedAppDir appDir;
    const QString old = withoutIndexes(appDir, QStringLiteral("old.mdb"));
    // Only the read bits are left, so an ordinary user cannot write the file.
    QFile::setPermissions(old, QFile::ReadOwner | QFile::ReadUser);
    const QByteArray before = contentOf(old);
    {
        WithoutPermissionOverride asUser;
        // If the process can still open the file for writing with the override dropped, the
        // read-only case cannot happen here, so the test is skipped.
        if (QFile(old).open(QIODevice::ReadWrite)) {
            GTEST_SKIP() << "this process can write read-only files";
        }
        Database database;
        database.open(old, Defaults::databasePassword());
        EXPECT_TRUE(database.isReadOnly());
        // The content check after the block shows that this refusal wrote nothing.
        EXPECT_FALSE(RecordIndexes::ensure(database));
    }
    EXPECT_EQ(contentOf(old), before);
}
