/*
 * Builds the help window: a read-only text view filled once from the file at helpPath, kept
 * covering the whole window, and centred on the primary screen's free area.
 */
#include "shell/frmhelp.h"

#include "common/Twips.h"
#include "common/UiFont.h"
#include "richtext/RichTextLayout.h"
#include "shell/HelpDocument.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextEdit>

frmhelp::frmhelp(const QString& helpPath, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmhelp"));
    setWindowTitle(QStringLiteral("使用说明"));
    // The size is given in twips and turned into pixels.
    resize(Twips::toPixels(10800), Twips::toPixels(8100));
    RTB_ = new QTextEdit(this);
    RTB_->setObjectName(QStringLiteral("RTB"));
    RTB_->setReadOnly(true);
    RTB_->document()->setDefaultFont(UiFont::xihei(10.5));
    RichTextLayout::fill(*RTB_->document(), HelpDocument::load(helpPath));
    // The guide opens at its beginning, not where filling it left the cursor.
    RTB_->moveCursor(QTextCursor::Start);
    // The view is in no layout, so its geometry is set here by hand and again in resizeEvent on
    // every resize.
    RTB_->setGeometry(rect());
    // Without a primary screen the window keeps the position the system gives it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

void frmhelp::resizeEvent(QResizeEvent* event) {
    RTB_->setGeometry(rect());
    QWidget::resizeEvent(event);
}
