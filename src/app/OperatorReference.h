#pragma once

#include <QString>

// The operator's reference (docs/reference.md) as markdown, written from the
// command line's key table and the OSC address table, so the page says what
// the code does.
// Threads: any thread (reads constant tables only).
namespace tessaline {

QString operatorReferenceMarkdown();

} // namespace tessaline
