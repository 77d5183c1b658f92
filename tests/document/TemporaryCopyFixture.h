#pragma once

#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "foundation/CTXMLObject.h"
#include "platform/CTUndoManager.h"
#include "platform/CTUserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace tessaline {

inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A show whose temporary copies go to a folder of the test's own, written
// at every edit; each test builds and saves its show.
class TemporaryCopyFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto &defaults = CTUserDefaults::standardUserDefaults();
        defaults.setObjectForKey(dir.filePath(QStringLiteral("snapshots")), QStringLiteral("snapshot_directory"));
        defaults.setBoolForKey(true, QStringLiteral("save_tmp_on_record"));
        doc.windowControllerDidLoadNib();
        doc.undoManager().setGroupsByEvent(false);
    }
    void TearDown() override
    {
        auto &defaults = CTUserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(QStringLiteral("save_tmp_on_record"));
        defaults.removeObjectForKey(QStringLiteral("snapshot_directory"));
    }
    std::shared_ptr<QZCue> cue(float number) const { return doc.cues()->existingCueForCueNumber(number); }
    void undoable(const std::function<void()> &edit)
    {
        doc.undoManager().beginUndoGrouping();
        edit();
        doc.undoManager().endUndoGrouping();
    }
    // The show as its file would hold it, and saying whose copy it is.
    QByteArray fileBytes()
    {
        const auto file = doc.xmlObject();
        file->addChildWithIdent(QLatin1String(QZCueDocument::kTemporaryCopyOfElement))
            ->setData(QFileInfo(doc.fileURL()).canonicalFilePath());
        return file->nsdataWithDocType(QString());
    }

    QTemporaryDir dir;
    QZCueDocument doc;
};

} // namespace tessaline
