#pragma once

#include <QString>

namespace tessaline {

class CTDocument;

// Which file each open document holds (see CTFileLock). Set once at start by
// the program: a document then holds a lock beside the file it opened or
// saved, and never writes a file that another process holds, so two
// consoles on one show never save over each other's work. Off elsewhere
// (tests, tools). Kept with the list of documents (CTDocument.cpp).
void setDocumentFileLocking(bool on);

// Where another process holds the document's file ("process 1234 on
// stage-pc"): it was opened read-only here, and is saved only under another
// name. Empty when the document holds it, or nobody does.
QString fileHeldElsewhere(const CTDocument &document);

} // namespace tessaline
