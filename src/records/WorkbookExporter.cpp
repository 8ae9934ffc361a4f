#include "records/WorkbookExporter.h"

#include "common/AppError.h"
#include "xlsx/Workbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

WorkbookExporter::WorkbookExporter(QString templatePath, QObject* parent)
    : QObject(parent), templatePath_(std::move(templatePath)) {
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(-1);
}

WorkbookExporter::~WorkbookExporter() {
    pool_.waitForDone();
}

void WorkbookExporter::ExportToExcel(const QString& databasePath, std::vector<QString> cells) {
    if (running_++ == 0) {
        emit busyChanged(true);
    }
    const QString workbook = Workbook::pathBeside(databasePath);
    pool_.start([this, workbook, cells = std::move(cells)] {
        QString failure;
        quint32 row = 0;
        const bool open = Workbook::openElsewhere(workbook);
        try {
            row = Workbook::appendRow(workbook, templatePath_, cells);
        } catch (const AppError& error) {
            failure = error.description();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, workbook, row, failure, open] {
                noteOpenElsewhere(workbook, open);
                if (failure.isEmpty()) {
                    emit exported(workbook, row);
                } else {
                    emit failed(QStringLiteral("Excel导出失败：") + failure);
                }
                finished();
            },
            Qt::QueuedConnection);
    });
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

void WorkbookExporter::finished() {
    if (--running_ == 0) {
        emit busyChanged(false);
    }
}

void WorkbookExporter::waitForIdle() {
    pool_.waitForDone();
    QCoreApplication::sendPostedEvents(this);
}
