#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <functional>
#include <optional>

// The files the setup windows import and export: channel translations,
// output profiles, MIDI and OSC action tables and output pages. A file that
// cannot be read, is too large, is not text or is not of the kind asked for
// is refused with an alert naming the file and the reason, and nothing is
// changed. Writes are atomic (the old file stays whole when one fails) and a
// failed one is reported.
// Main thread (the alerts).
namespace tessaline {

inline constexpr char TranslationsFileType[] = "qztranslations";
inline constexpr char ProfilesFileType[] = "qzprofiles";
inline constexpr char MIDIActionsFileType[] = "qzmidi";
inline constexpr char OSCActionsFileType[] = "qzosc";
inline constexpr char ImportFileMessage[] = "Choose file to import.";

// Where the import panels start: "tessaline" in the user's support folder
// (made when missing).
QString setupFilesFolder();
// Where the export panels start: a folder the user keeps files in, the
// desktop's documents folder when it exists, else the home folder.
QString exportFilesFolder();

// Shows why an import of the file was refused, and logs it.
void refuseImport(const QString &title, const QString &path, const QString &why);

// The root of an XML file when it is well formed and named rootName; else
// refused (nullptr).
CTXMLObject::Ptr importXMLRoot(const QString &path, const QString &rootName, const QString &title);

// The file's UTF-8 text when accept takes it; else refused (nullopt).
std::optional<QString> importText(const QString &path, const std::function<bool(const QString &)> &accept,
                                  const QString &title);

// Writes the text as UTF-8; a failure is reported and answers false.
bool exportText(const QString &path, const QString &text);

} // namespace tessaline
