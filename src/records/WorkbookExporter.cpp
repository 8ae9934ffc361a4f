#include "records/WorkbookExporter.h"

#include "common/AppError.h"
#include "xlsx/Workbook.h"

#include <QFileInfo>
#include <QPointer>

WorkbookExporter::WorkbookExporter(QString templatePath, OrderedJobRunner& worker, QObject* parent)
    : QObject(parent), templatePath_(std::move(templatePath)), worker_(worker) {
    connect(&worker_, &OrderedJobRunner::busyChanged, this, &WorkbookExporter::busyChanged);
}

OrderedJobRunner::Job WorkbookExporter::ExportToExcel(const QString& databasePath,
                                                      std::vector<QString> cells) {
    const QPointer<WorkbookExporter> self(this);
    return [self, templatePath = templatePath_, workbook = Workbook::pathBeside(databasePath),
            cells = std::move(cells)]() -> OrderedJobRunner::Outcome {
        QString failure;
        quint32 row = 0;
        const bool open = Workbook::openElsewhere(workbook);
        try {
            row = Workbook::appendRow(workbook, templatePath, cells);
        } catch (const AppError& error) {
            failure = error.description();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        return [self, workbook, row, failure, open] {
            if (!self) {
                return;
            }
            self->noteOpenElsewhere(workbook, open);
            if (failure.isEmpty()) {
                emit self->exported(workbook, row);
            } else {
                emit self->failed(QStringLiteral("Excel导出失败：") + failure);
            }
        };
    };
}

void WorkbookExporter::noteOpenElsewhere(const QString& workbookPath, bool open) {
    if (!open) {
        toldOpen_.remove(workbookPath);
    } else if (!toldOpen_.contains(workbookPath)) {
        toldOpen_.insert(workbookPath);
        emit openElsewhere(QStringLiteral("Excel文件“%1”已被其他程序打开，请关闭它，"
                                          "否则新记录可能在其保存时丢失！")
                               .arg(QFileInfo(workbookPath).fileName()));
    }
}
