#pragma once

#include "foundation/CTXMLObject.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessaline {

// Packs and unpacks zip archives by running the system's zip and unzip
// programs (found on PATH) as child processes with argument lists. Unpacking
// goes to a fresh work folder named by a new UUID below the temporary folder.
// Static only; any thread; each call blocks its thread while the tool runs.
class CTZipUtilities
{
public:
    static constexpr const char *kWorkFolderName = "com.brennholtworkshops.quillane";
    static constexpr int kToolDidNotRun = -1;

    CTZipUtilities() = delete;

    // The work folder holding the unpacked archive (the caller removes it), or a
    // null text when nothing is at the path, it is a folder, or unzip failed.
    static QString unzippedDirectoryFromPath(const QString &path);
    // The bytes of one regular file of the archive; nullopt when it is missing,
    // a folder, a link, or outside the archive. The work folder is removed.
    static std::optional<QByteArray> contentsOfFileInZippedArchiveAtPath(const QString &fileName,
                                                                          const QString &archivePath);
    static CTXMLObject::Ptr rootWithContentsOfFileInZippedArchiveAtPath(const QString &fileName,
                                                                        const QString &archivePath);
    // Runs zip with the archive to write first and the file or folder to add
    // second (folders recursively), in the folder that holds the archive, so a
    // relative second path is read from there. The tool's exit status, or
    // kToolDidNotRun when it could not be started or crashed.
    static int zipFileDestination(const QString &path, const QString &destination);
};

} // namespace tessaline
