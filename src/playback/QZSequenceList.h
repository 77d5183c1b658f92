#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>

#include <memory>
#include <vector>

namespace tessaline {

class QZDocumentPlayback;
class QZSequence;

// The sequences of one show: the show file's "sequences" element, sequence
// files ("qzsequence"), and the SEQ command strings.
// Owns its sequences. Threads: main thread only; running sequences reach the
// output loop through the fade-buffer manager's own snapshot list.
class QZSequenceList
{
public:
    using Sequences = std::vector<std::shared_ptr<QZSequence>>;
    static constexpr const char *kElement = "sequences";
    static constexpr const char *kFileRoot = "qzsequence";

    explicit QZSequenceList(QZDocumentPlayback &playback);
    ~QZSequenceList();
    QZSequenceList(const QZSequenceList &) = delete;
    QZSequenceList &operator=(const QZSequenceList &) = delete;

    const Sequences &sequences() const { return m_sequences; }
    qint64 numberOfSequences() const { return qint64(m_sequences.size()); }
    std::shared_ptr<QZSequence> sequenceAtIndex(qint64 index) const;
    // The first sequence of exactly that name.
    std::shared_ptr<QZSequence> sequenceForName(const QString &name) const;
    void addNewSequence();
    void insertSequenceAtIndex(std::shared_ptr<QZSequence> sequence, qint64 index);
    // Refused outside the list and for a running sequence.
    bool deleteSequenceAtIndex(qint64 index);

    // Show file: nullptr when there is no sequence.
    CTXMLObject::Ptr xmlobject() const;
    void readFromXMLObject(const CTXMLObject *element);
    bool addSequenceFromPath(const QString &path);
    bool exportSequenceAtIndexToPath(qint64 index, const QString &path) const;

    void stopAllSequences();
    void endAllSequences();
    // A MIDI timecode position (seconds) for the running timecode sequences.
    void timecodeReceived(double seconds);
    void documentWillClose() { endAllSequences(); }

    void executeSEQStart(const QString &name);
    void executeSEQStop(const QString &name);
    void executeSEQScript(const QString &script);

private:
    QZDocumentPlayback &m_playback;
    Sequences m_sequences;
};

} // namespace tessaline
