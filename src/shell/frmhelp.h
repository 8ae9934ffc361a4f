#pragma once

#include <QWidget>

class QTextEdit;

// The help window "使用说明": the operator's guide, read-only, in a view that always fills the
// window. It is loaded once, when the window opens.
class frmhelp : public QWidget {
    Q_OBJECT
public:
    explicit frmhelp(const QString& helpPath, QWidget* parent = nullptr);

    QTextEdit* RTB() const { return RTB_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextEdit* RTB_ = nullptr;
};
