#pragma once

#include "records/EndOfTestStep.h"
#include "records/FinishedTest.h"

#include <QFileInfo>
#include <QStringList>

// A step of the pipeline that notes each test it is given, as the steps before it left it.
class NotingStep : public EndOfTestStep {
public:
    NotingStep(QString name, QStringList& notes) : name_(std::move(name)), notes_(notes) {}
    QString stepName() const override { return name_; }
    Work forTest(const FinishedTest&) override {
        return [this](FinishedTest& test) {
            notes_ << QStringLiteral("%1 %2 %3 %4")
                          .arg(name_, QFileInfo(test.recordFile).fileName(), test.record.productNo,
                               test.stored ? QStringLiteral("stored") : QStringLiteral("not"));
            return Outcome();
        };
    }

private:
    QString name_;
    QStringList& notes_;
};
