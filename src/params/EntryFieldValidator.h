#pragma once

#include "params/ParameterField.h"

#include <QSet>
#include <QString>
#include <QValidator>

class QLineEdit;

// Holds a parameter field to EntryField's rule for every edit the operator makes, however the
// text arrives: typed, pasted, dropped or composed by an input method. A text the field has
// already held is always taken, so undo and redo work. Texts the program writes are not the
// operator's and are written with the validator taken off (see frmparaset).
class EntryFieldValidator : public QValidator {
    Q_OBJECT
public:
    // Becomes the validator of `edit`, owned by it.
    EntryFieldValidator(ParameterField field, QLineEdit* edit);

    State validate(QString& input, int& pos) const override;

private:
    void hold(const QString& text);

    ParameterField field_;
    QString current_;
    QSet<QString> held_;
};
