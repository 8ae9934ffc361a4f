#pragma once

#include <QTranslator>

class QCoreApplication;

// Qt's own Chinese words for its standard dialogs and buttons (message boxes, file and printer
// dialogs), from the translations Qt ships, for as long as this object lives.
class StandardDialogTranslation {
public:
    explicit StandardDialogTranslation(QCoreApplication& application);
    ~StandardDialogTranslation();
    StandardDialogTranslation(const StandardDialogTranslation&) = delete;
    StandardDialogTranslation& operator=(const StandardDialogTranslation&) = delete;

    // False where Qt's translations are not installed: the dialogs then keep Qt's English.
    bool loaded() const { return loaded_; }

private:
    QTranslator translator_;
    bool loaded_ = false;
};
