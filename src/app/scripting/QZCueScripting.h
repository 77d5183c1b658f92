#pragma once

#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tessaline {

class QZCue;
class QZCueDocument;
class QZCueList;
class QZScriptingCallGate;

// The cues of one of a show's lists (its cues, groups or subs) as D-Bus
// objects under the show's path: "/shows/N/cues/12_5" is cue 12.5 (the
// number's point written as "_", which object paths cannot hold). Each cue
// object offers the cue's levels, its "when" and "what" texts (settable, as
// one undoable edit each) and the level of one channel. A path is looked up
// in the list at every call, so it names the cue of that number for as long
// as the list holds one; a path naming no cue answers an error.
// Main thread (QtDBus delivers the calls there).
class QZCueScripting final : public QDBusVirtualObject
{
public:
    static constexpr const char *kInterfaceName = "org.tessaline.Cue";
    enum class Kind { Cues, Groups, Subs };

    // gate: the show's, which every call passes first (not owned; none: every call runs).
    QZCueScripting(QZCueDocument &document, Kind kind, QZScriptingCallGate *gate = nullptr);
    Kind kind() const { return m_kind; }

    // The folder under the show's path: "cues", "groups" or "subs".
    static QString folderName(Kind kind);
    // The path element of a cue number text ("12.5" -> "12_5").
    static QString pathElementForNumber(const QString &number);
    // The cue's number with as many fraction digits as tell it apart ("5.25").
    static QString exactNumberText(const QZCue &cue);
    // The object path of a cue under the show's path.
    QString pathForCue(const QString &showPath, const QZCue &cue) const;
    std::shared_ptr<QZCueList> list() const;

    // The level the show's cue plays for "channel" or "channel.subindex";
    // nothing (and the reason in error) for a malformed text or a channel the
    // cue lacks.
    static std::optional<double> levelByScript(const QZCueDocument &document, const QZCue *cue, const QString &chan,
                                               QString &error);

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    std::shared_ptr<QZCue> cueForPath(const QString &path) const;
    // The answer to a property call on the cue, or an error reply.
    QDBusMessage properties(const QDBusMessage &message, const std::shared_ptr<QZCue> &cue);

    QZCueDocument &m_document;
    const Kind m_kind;
    QZScriptingCallGate *m_gate;
};

} // namespace tessaline
