#include "playback/QZSequenceList.h"

#include "platform/CTNumberText.h"
#include "playback/QZSequence.h"

namespace tessaline {

namespace {
const QString kSequenceElement = QStringLiteral("sequence");
}

QZSequenceList::QZSequenceList(QZDocumentPlayback &playback) : m_playback(playback) {}

QZSequenceList::~QZSequenceList()
{
    endAllSequences();
}

std::shared_ptr<QZSequence> QZSequenceList::sequenceAtIndex(qint64 index) const
{
    return index >= 0 && index < numberOfSequences() ? m_sequences[size_t(index)] : nullptr;
}

std::shared_ptr<QZSequence> QZSequenceList::sequenceForName(const QString &name) const
{
    for (const auto &sequence : m_sequences)
        if (sequence->name() == name)
            return sequence;
    return nullptr;
}

void QZSequenceList::addNewSequence()
{
    m_sequences.push_back(QZSequence::sequenceWithName(stringWithFormat("Sequence %i", int(numberOfSequences() + 1))));
}

void QZSequenceList::insertSequenceAtIndex(std::shared_ptr<QZSequence> sequence, qint64 index)
{
    if (sequence && index >= 0 && index <= numberOfSequences())
        m_sequences.insert(m_sequences.begin() + index, std::move(sequence));
}

bool QZSequenceList::deleteSequenceAtIndex(qint64 index)
{
    const auto sequence = sequenceAtIndex(index);
    if (!sequence || sequence->running())
        return false;
    m_sequences.erase(m_sequences.begin() + index);
    return true;
}

CTXMLObject::Ptr QZSequenceList::xmlobject() const
{
    if (m_sequences.empty())
        return nullptr;
    auto element = CTXMLObject::objectWithIdent(QLatin1String(kElement));
    for (const auto &sequence : m_sequences)
        element->adoptChild(sequence->xmlobject());
    return element;
}

void QZSequenceList::readFromXMLObject(const CTXMLObject *element)
{
    endAllSequences();
    m_sequences.clear();
    if (element)
        for (const auto &child : element->allChildrenWithIdent(kSequenceElement))
            m_sequences.push_back(QZSequence::sequenceWithXMLObject(*child));
}

bool QZSequenceList::addSequenceFromPath(const QString &path)
{
    const auto root = CTXMLObject::rootFromFilename(path);
    if (!root || root->ident() != QLatin1String(kFileRoot))
        return false;
    const auto element = root->oneChildWithIdent(kSequenceElement);
    if (!element)
        return false;
    m_sequences.push_back(QZSequence::sequenceWithXMLObject(*element));
    return true;
}

bool QZSequenceList::exportSequenceAtIndexToPath(qint64 index, const QString &path) const
{
    const auto sequence = sequenceAtIndex(index);
    if (!sequence)
        return false;
    auto root = CTXMLObject::objectWithIdent(QLatin1String(kFileRoot));
    root->adoptChild(sequence->xmlobject());
    return root->writeToFileWithDocType(path, QString());
}

void QZSequenceList::stopAllSequences()
{
    for (const auto &sequence : m_sequences)
        sequence->stopSequence();
}

void QZSequenceList::timecodeReceived(double seconds)
{
    // A sequence may end itself on this position: walk a copy.
    for (const auto &sequence : Sequences(m_sequences))
        sequence->timecodeReceived(seconds);
}

void QZSequenceList::endAllSequences()
{
    for (const auto &sequence : m_sequences)
        sequence->endSequence();
}

void QZSequenceList::executeSEQStart(const QString &name)
{
    if (const auto sequence = sequenceForName(name))
        sequence->startSequenceWithPlayback(m_playback);
}

void QZSequenceList::executeSEQStop(const QString &name)
{
    if (name.isEmpty()) {
        stopAllSequences();
        return;
    }
    if (const auto sequence = sequenceForName(name))
        sequence->stopSequence();
    else if (name == QLatin1String("ALL"))
        stopAllSequences();
}

void QZSequenceList::executeSEQScript(const QString &script)
{
    if (script.startsWith(QLatin1String("SEQStart:")))
        executeSEQStart(script.mid(9));
    else if (script.compare(QLatin1String("SEQStop"), Qt::CaseInsensitive) == 0
             || script.compare(QLatin1String("SEQStopALL"), Qt::CaseInsensitive) == 0)
        stopAllSequences();
    else if (script.startsWith(QLatin1String("SEQStop:")))
        executeSEQStop(script.mid(8));
}

} // namespace tessaline
