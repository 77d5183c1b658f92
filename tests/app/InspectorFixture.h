#pragma once

// A new show (100 channels, one cue, cue display, not live) with its
// document editor, for the inspector's headless controllers. Undo groups are
// explicit: each edit's own group.
#include "commandline/QZDocumentEditor.h"
#include "cues/QZCue.h"
#include "cues/QZCueList.h"
#include "document/QZCueDocument.h"
#include "patch/QZChannelTemplate.h"
#include "patch/QZChannelsSetup.h"
#include "patch/QZDMXTable.h"
#include "patch/QZSubchannel.h"
#include "platform/CTUndoManager.h"

#include "common/WaitFor.h"

#include <gtest/gtest.h>

namespace tessaline::test {

class InspectorFixture : public ::testing::Test
{
protected:
    InspectorFixture()
    {
        doc.windowControllerDidLoadNib();
        doc.setModeToLive(false);
        doc.setDisplayMode(0);
        doc.undoManager().setGroupsByEvent(false);
    }
    std::shared_ptr<QZCue> cue() const { return doc.currentCueForMode(doc.displayMode()); }
    double level(qint64 channel, qint64 subindex) const { return cue()->levelForChannelSubindex(channel, subindex); }
    // Gives a channel parameters (subindex, key) and lays the cues out on them.
    std::shared_ptr<QZSubchannel> addParameter(qint64 channel, qint64 subindex, const QString &key = QString())
    {
        auto sc = doc.channelsSetup()->channelTemplateForNumber(channel)->subchannelForSubindexPartCreateKey(
            subindex, 1, true, key);
        sc->setKey(key);
        doc.updateAllForChannelsSetup();
        return sc;
    }
    void define(const std::shared_ptr<QZSubchannel> &sc, const QList<QStringList> &rows)
    {
        sc->setValues(QZDMXTable::DMXTableWithDataArray(rows, sc.get()));
    }
    void highlight(std::initializer_list<qint64> channels)
    {
        for (qint64 ch : channels)
            doc.channelsSetup()->setHighlightForChannelAtNumber(true, ch);
    }
    void setLevel(qint64 channel, qint64 subindex, float level)
    {
        editor.setCueChannelSubindexLevel(cue(), channel, subindex, level);
    }
    QByteArray showFile() { return doc.xmlObject()->nsdataWithDocType(QString()); }

    QZCueDocument doc;
    QZDocumentEditor editor{doc};
};

} // namespace tessaline::test
