#include "records/WorkbookExporter.h"

#include "common/AppError.h"
#include "records/Workbook.h"

#include <QPointer>

WorkbookExporter::WorkbookExporter(QString templatePath, OrderedJobRunner& worker, QObject* parent)
    : QObject(parent), templatePath_(std::move(templatePath)), worker_(worker) {
    connect(&worker_, &OrderedJobRunner::busyChanged, this, &WorkbookExporter::busyChanged);
}

OrderedJobRunner::Job WorkbookExporter::ExportToExcel(const QString& databasePath,
                                                      std::vector<QString> cells) {
    const QPointer<WorkbookExporter> self(this);
    return [self, templatePath = templatePath_, workbook = Workbook::pathFor(databasePath),
            cells = std::move(cells)]() -> OrderedJobRunner::Outcome {
        QString failure;
        quint32 row = 0;
        try {
            row = Workbook::appendRow(workbook, templatePath, cells);
        } catch (const AppError& error) {
            failure = error.description();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        return [self, workbook, row, failure] {
            if (!self) {
                return;
            }
            if (failure.isEmpty()) {
                emit self->exported(workbook, row);
            } else {
                emit self->failed(QStringLiteral("Excel导出失败：") + failure);
            }
        };
    };
}
