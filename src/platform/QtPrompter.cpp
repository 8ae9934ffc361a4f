#include "platform/QtPrompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

QMessageBox::Icon toQtIcon(PromptIcon icon) {
    switch (icon) {
    case PromptIcon::Information:
        return QMessageBox::Information;
    case PromptIcon::Warning:
        return QMessageBox::Warning;
    case PromptIcon::Critical:
        return QMessageBox::Critical;
    case PromptIcon::Question:
        return QMessageBox::Question;
    case PromptIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQtButtons(PromptButtons buttons) {
    switch (buttons) {
    case PromptButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case PromptButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case PromptButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// "数据表 (*.mdb)|*.mdb" names the pattern twice; Qt wants only the first half.
QString toQtFilter(const QString& filter) {
    return filter.section(QLatin1Char('|'), 0, 0);
}

// "数据表 (*.mdb)|*.mdb" gives "mdb": the extension of the filter's first pattern.
QString extensionOf(const QString& filter) {
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1).section(QLatin1Char(';'), 0, 0);
    return pattern.section(QLatin1String("*."), 1).trimmed();
}

QString withExtension(const QString& path, const QString& extension) {
    if (extension.isEmpty() ||
        QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0) {
        return path;
    }
    return path + QLatin1Char('.') + extension;
}

} // namespace

PromptAnswer QtPrompter::message(const QString& title, const QString& text, PromptIcon icon,
                                 PromptButtons buttons) {
    QMessageBox box(toQtIcon(icon), title, text, toQtButtons(buttons), parent_);
    switch (box.exec()) {
    case QMessageBox::Cancel:
        return PromptAnswer::Cancel;
    case QMessageBox::Yes:
        return PromptAnswer::Yes;
    case QMessageBox::No:
        return PromptAnswer::No;
    default:
        return buttons == PromptButtons::OkCancel || buttons == PromptButtons::Ok
                   ? PromptAnswer::Ok
                   : PromptAnswer::No;
    }
}

std::optional<QString> QtPrompter::openFileName(const QString& title, const QString& folder,
                                                const QString& filter) {
    const QString path = QFileDialog::getOpenFileName(parent_, title, folder, toQtFilter(filter));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

// Files chosen here are added to, never replaced, so an existing file needs no question.
std::optional<QString> QtPrompter::saveFileName(const QString& title, const QString& folder,
                                                const QString& filter) {
    const QString path = QFileDialog::getSaveFileName(parent_, title, folder, toQtFilter(filter),
                                                      nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return withExtension(path, extensionOf(filter));
}
