#pragma once

// A launch of the whole application inside a test program that ran other
// tests before it: no stored preferences, and none of the untitled copies or
// live-state records those tests left behind, which a launch would bring
// back and ask about before it quits.
#include "document/QZCueDocument.h"
#include "foundation/QZBackgroundFileWriter.h"
#include "platform/CTUserDefaults.h"
#include "playback/QZLiveStateKeeper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaline::test {

inline void clearLaunchState()
{
    CTUserDefaults::standardUserDefaults().removePersistentDomain();
    QZBackgroundFileWriter::shared().waitUntilIdle();
    for (const auto &[key, path] : QZCueDocument::untitledTemporaryCopies())
        QFile::remove(path);
    QDir(QFileInfo(QZLiveStateKeeper::recordPathForKey(QStringLiteral("any"))).absolutePath()).removeRecursively();
}

} // namespace tessaline::test
