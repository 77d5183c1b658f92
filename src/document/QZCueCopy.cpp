#include "document/QZCueCopy.h"

#include "cues/QZCue.h"
#include "foundation/CTXMLObject.h"
#include "foundation/CTXMLTextWriter.h"

namespace tessaline {

namespace {

std::shared_ptr<const QZCue> copyOf(const QZCue &cue)
{
    auto copy = cue.copy();
    // The copy is read on other threads: nothing of the show's.
    copy->setDocument(nullptr);
    return copy;
}

} // namespace

QZCueCopy::QZCueCopy(const QZCue &cue) : m_cue(copyOf(cue)), m_channelsStamp(cue.channelsStamp()) {}

QZCueCopy::~QZCueCopy() = default;

bool QZCueCopy::holdsTheSameAs(const QZCue &cue) const
{
    const quint64 stamp = cue.channelsStamp();
    if (!m_cue->holdsTheSameAs(cue, stamp == m_channelsStamp ? QZCue::ChannelRecords::KnownSame
                                                             : QZCue::ChannelRecords::Compared))
        return false;
    // Records changed back to what the copy holds are not compared again.
    m_channelsStamp = stamp;
    return true;
}

QZCueCopy::Texts QZCueCopy::texts(const std::function<void(CTXMLObject &)> &tidy) const
{
    std::lock_guard guard(m_lock);
    if (!m_file || (tidy && !m_tidied)) {
        const auto element = m_cue->xmlObject();
        const QByteArray file = CTXMLTextWriter::utf8(*element, false, QString());
        if (!m_file)
            m_file = file;
        if (tidy) {
            tidy(*element);
            const QByteArray tidied = CTXMLTextWriter::utf8(*element, false, QString());
            // Most cues lose nothing to the tidy: their one text serves twice.
            m_tidied = tidied == file ? *m_file : tidied;
        }
    }
    return {*m_file, tidy ? *m_tidied : QByteArray()};
}

} // namespace tessaline
