#pragma once

#include "common/AppError.h"
#include "platform/Database.h"
#include "query/FoundRecords.h"
#include "records/RecordColumns.h"
#include "records/SealCheck.h"

#include <QStringList>
#include <memory>
#include <utility>

// Found records of a record database over one of the platform's row walkers: a record set over
// the whole table (no rowid list at all) or a query result (the rowids found). A record is read
// by moving there from the row read last, so a step to the next record reads that one row. Each
// read is its own short statement: no lock is held between reads.
//
// The connection is shared: found records outlive a reopening of their source.
template <typename Rows> class RecordFileRows final : public FoundRecords {
public:
    template <typename... Args>
    explicit RecordFileRows(std::shared_ptr<Database> database, Args&&... args)
        : database_(std::move(database)), rows_(*database_, std::forward<Args>(args)...),
          names_(fieldNames(rows_)), columns_(names_), count_(rows_.RecordCount()) {}

    qint64 count() const override { return count_; }

    // The record with how it stands against its seal.
    TestRecord read(qint64 position) override {
        moveTo(position);
        TestRecord record = columns_.read([this](int column) { return rows_.Fields(column); });
        record.sealMark = SealCheck::markName(SealCheck::markOf(*database_, rows_.rowid()));
        return record;
    }

    QStringList columnNames() const override { return names_; }

    QVariantList values(qint64 position) override {
        moveTo(position);
        QVariantList values;
        for (int column = 0; column < names_.size(); ++column) {
            values.append(rows_.Fields(column));
        }
        return values;
    }

private:
    static QStringList fieldNames(const Rows& rows) {
        QStringList names;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            names.append(rows.fieldName(i));
        }
        return names;
    }

    // A walker that fell off its rows (records deleted behind its back) starts again from the
    // first row. Only the positions found are ever reached, so a record stored since the lookup
    // is never read as one of them.
    void moveTo(qint64 position) {
        if (position < 0 || position >= count_) {
            throw AppError(ErrorNumber::NoCurrentRecord,
                           QStringLiteral("没有第 %1 条记录。").arg(position + 1));
        }
        if (at_ < 0 || rows_.isBOF() || rows_.isEOF()) {
            at_ = -1;
            rows_.MoveFirst();
            at_ = 0;
        }
        const qint64 from = std::exchange(at_, -1);
        rows_.Move(position - from);
        if (rows_.isBOF() || rows_.isEOF()) {
            throw AppError(ErrorNumber::NoCurrentRecord,
                           QStringLiteral("第 %1 条记录已不在文件中。").arg(position + 1));
        }
        at_ = position;
    }

    std::shared_ptr<Database> database_;
    Rows rows_;
    QStringList names_;
    RecordColumns columns_;
    qint64 count_;
    // The position the walker stands on, or -1 when unknown.
    qint64 at_ = 0;
};
