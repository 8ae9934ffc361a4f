#pragma once

#include <QtGlobal>

// Told as the pages of a document are drawn, so that the window can show how far printing has
// come; the operator may stop there.
class PrintProgress {
public:
    virtual ~PrintProgress() = default;

    // After `done` of `total` pages; false stops the document.
    virtual bool pageDone(qint64 done, qint64 total) = 0;
    // The document has ended, completed or not.
    virtual void finished() = 0;
};
