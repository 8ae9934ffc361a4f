// Builds the database files that the program ships with from the SQL sources beside this file:
// generate-databases <output folder> <source folder>
// Each file is made under a temporary name and renamed into place, so a failed run never
// leaves a half-made file where the program looks for it.

#include "common/AppError.h"
#include "platform/Database.h"
#include "settings/Defaults.h"
#include "settings/SoftSet.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <functional>

namespace {
QString readSource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot read ") + path);
    }
    return QString::fromUtf8(file.readAll());
}

void fillFtpDefaults(Database& settings) {
    SoftSet softSet(settings);
    softSet.assign(QLatin1String(SoftSetField::FTPaddress), Defaults::ftpAddress());
    softSet.assign(QLatin1String(SoftSetField::FTPport), Defaults::ftpPort());
    softSet.assign(QLatin1String(SoftSetField::FTPuserID), Defaults::ftpUserId());
    softSet.assign(QLatin1String(SoftSetField::FTPpassword), Defaults::ftpPassword());
    softSet.assign(QLatin1String(SoftSetField::FTPpath), Defaults::ftpPath());
    softSet.store();
}

void removeWithSideFiles(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}

// The sources run one after the other, as one schema.
void generate(const QDir& output, const QStringList& sources, const QString& name,
              const std::function<void(Database&)>& finish = {}) {
    const QString target = output.filePath(name);
    const QString temporary = target + QLatin1String(".new");
    removeWithSideFiles(temporary);
    QString schema;
    for (const QString& source : sources) {
        schema += readSource(source) + QLatin1Char('\n');
    }
    Database::create(temporary, Defaults::databasePassword(), schema);
    if (finish) {
        Database database;
        database.open(temporary, Defaults::databasePassword());
        finish(database);
    }
    removeWithSideFiles(target);
    if (!QFile::rename(temporary, target)) {
        throw AppError(ErrorNumber::FileAccess, QStringLiteral("cannot write ") + target);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate-databases <output folder> <source folder>\n");
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    const QDir sources(QString::fromLocal8Bit(argv[2]));
    try {
        output.mkpath(QStringLiteral("."));
        const QString record = sources.filePath(QStringLiteral("record.sql"));
        generate(output, {sources.filePath(QStringLiteral("sysset.sql"))},
                 QStringLiteral("sysset.mdb"), fillFtpDefaults);
        generate(output, {record, sources.filePath(QStringLiteral("sendtmp.sql"))},
                 QStringLiteral("sendtmp.mdb"));
        generate(output, {record}, QStringLiteral("record.mdb"));
    } catch (const AppError& error) {
        std::fprintf(stderr, "generate-databases: %d %s\n", error.number(),
                     error.description().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
