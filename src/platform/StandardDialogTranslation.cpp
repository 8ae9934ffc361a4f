#include "platform/StandardDialogTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

// The operators read Chinese whatever locale the station's account was set up with.
StandardDialogTranslation::StandardDialogTranslation(QCoreApplication& application) {
    loaded_ =
        translator_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        application.installTranslator(&translator_);
}

StandardDialogTranslation::~StandardDialogTranslation() {
    QCoreApplication::removeTranslator(&translator_);
}
