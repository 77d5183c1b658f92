#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tessaline {

class CTXMLObject;
class QZCue;

// One cue as the temporary copy holds it: a copy of the cue, never changed
// once made, and the show file's text of it, made when first asked for. A
// snapshot of the show takes the copy of the last one again for every cue
// that still holds the same (holdsTheSameAs), so after an edit only the cues
// it changed are copied on the main thread and written again on the writer's.
// A cue whose channel records have kept the stamp they had when the copy
// was made (or last seen to hold the same) is compared without its records.
// Threads: made on the main thread, which alone compares it with the show's
// cues (and alone reads and writes the stamp); shared with the writer's
// threads, which make its texts. The copy of the cue is never changed after
// the constructor, so comparing it and making its texts read it unlocked;
// m_lock guards the texts once made.
class QZCueCopy
{
public:
    explicit QZCueCopy(const QZCue &cue);
    ~QZCueCopy();
    QZCueCopy(const QZCueCopy &) = delete;
    QZCueCopy &operator=(const QZCueCopy &) = delete;

    // Whether the show's cue still holds what was copied.
    bool holdsTheSameAs(const QZCue &cue) const;

    struct Texts
    {
        // The cue's element as the show file writes it.
        QByteArray file;
        // With a tidy: the same element tidied.
        QByteArray tidied;
    };
    // Each text made once, on the first call that wants it; tidy is the same
    // function at every call.
    Texts texts(const std::function<void(CTXMLObject &)> &tidy = {}) const;

private:
    std::shared_ptr<const QZCue> m_cue;
    // The channel records' stamp of the show's cue that the copy holds.
    mutable quint64 m_channelsStamp = 0;
    mutable std::mutex m_lock;
    mutable std::optional<QByteArray> m_file;
    mutable std::optional<QByteArray> m_tidied;
};

} // namespace tessaline
