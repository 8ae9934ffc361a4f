/*
 * Wraps the single SoftSet row: the constructor places the record set on its first row, reads and
 * assignments go by field name, and store writes them with one update.
 */
#include "settings/SoftSet.h"

SoftSet::SoftSet(Database& settings) : row_(settings, QStringLiteral("SoftSet")) {
    row_.MoveFirst();
}

QString SoftSet::text(const QString& field) const {
    return row_.Fields(field).toString();
}

int SoftSet::number(const QString& field) const {
    return row_.Fields(field).toInt();
}

bool SoftSet::yesNo(const QString& field) const {
    return row_.Fields(field).toBool();
}

void SoftSet::assign(const QString& field, const QVariant& value) {
    row_.setField(field, value);
}

void SoftSet::store() {
    row_.Update();
}
