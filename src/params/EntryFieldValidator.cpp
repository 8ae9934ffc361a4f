/*
 * A QValidator that remembers every text its line edit has held and accepts any of them again. It
 * also accepts any new text that EntryField::acceptsEdit allows from the current one.
 */
#include "params/EntryFieldValidator.h"

#include "params/EntryField.h"

#include <QLineEdit>

EntryFieldValidator::EntryFieldValidator(ParameterField field, QLineEdit* edit)
    : QValidator(edit), field_(field) {
    hold(edit->text());
    // Every text change becomes the baseline the next edit is judged against.
    connect(edit, &QLineEdit::textChanged, this, &EntryFieldValidator::hold);
    edit->setValidator(this);
}

QValidator::State EntryFieldValidator::validate(QString& input, int& /*pos*/) const {
    if (held_.contains(input) || EntryField::acceptsEdit(field_, current_, input)) {
        return Acceptable;
    }
    return Invalid;
}

void EntryFieldValidator::hold(const QString& text) {
    current_ = text;
    held_.insert(text);
}
