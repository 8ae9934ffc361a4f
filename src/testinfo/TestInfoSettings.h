#pragma once

#include "testinfo/TestInfoForm.h"

#include <QString>
#include <optional>

struct AppState;
class ProductNumbering;
class SoftSet;

// One of the ten text fields: its caption and the SoftSet field it edits.
struct TestInfoField {
    const char* caption;
    const char* softSetField;
};

// Why a confirmation was refused: the message for the operator and the text field to return to
// (0 when the refusal is about the scanner port), with its text selected when it holds a space.
struct TestInfoRefusal {
    int field = 0;
    QString message;
    bool selectText = false;
};

// Loads the test information from SoftSet and config.ini, checks what the operator entered and
// stores it back.
class TestInfoSettings {
public:
    // Field 1 to 10.
    static const TestInfoField& field(int index);

    // The product number is the next one automatic numbering gives, while it is on.
    static TestInfoForm load(const SoftSet& softSet, const AppState& app,
                             const ProductNumbering& numbering);

    // Every field must hold text without spaces; a serial scanner needs its port.
    static std::optional<TestInfoRefusal> check(const TestInfoForm& form);

    // Stores the form into SoftSet and config.ini and updates the program-wide copies, all or
    // none of it. The scanner port is kept unless a serial scanner is in use. A failed write
    // raises AppError whose description says that nothing was stored, or which config.ini keys
    // could not be put back.
    static void store(const TestInfoForm& form, SoftSet& softSet, AppState& app);
};
