#pragma once

#include <QString>
#include <functional>

// What the caller of an upload decides about it: the name the file travels under, and whether
// the last step, the rename to its real name, may be taken once the server holds the whole file.
struct UploadGate {
    // Chosen by the client when empty.
    QString temporaryName;
    // Called on the client's thread between the transfer and the rename. False takes the file
    // away again and fails the upload. Not set: the rename always follows.
    std::function<bool()> beforeRename;
};
