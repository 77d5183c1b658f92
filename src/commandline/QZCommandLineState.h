#pragma once

#include "commandline/QZCommandParser.h"

#include <QString>

#include <memory>
#include <optional>

namespace tessaline {

class QZCommandLineFeedback;
class QZCommandLineView;
class QZCue;
class QZCueDocument;

// What one show's command line holds between keys and commands: the text
// in the field, its command state, the last channels typed, next-cue mode,
// the last group level and the last refusal, with the window and the remote
// peers that show them. The key path writes it as keys arrive, the handlers
// read it and write what a command leaves behind; neither owns the other.
// Holds the document unretained; the view and feedback are not owned.
// Threads: main thread only.
class QZCommandLineState
{
public:
    explicit QZCommandLineState(QZCueDocument &document) : m_doc(document) {}
    QZCommandLineState(const QZCommandLineState &) = delete;
    QZCommandLineState &operator=(const QZCommandLineState &) = delete;

    QZCueDocument &document() const { return m_doc; }
    QZCommandLineView *view() const { return m_view; }
    void setView(QZCommandLineView *view) { m_view = view; }
    void setFeedback(QZCommandLineFeedback *feedback) { m_feedback = feedback; }

    // The field's text; the key path edits it in place.
    QString text;
    int commandState = QZCommandParser::kEmpty;
    // The last refusal reported, for a door to answer its caller.
    QString lastRefusal;

    // Sets the field's text without any processing.
    void setCommandFieldString(const QString &text);
    // Sets the text and echoes it to the remote peers.
    void setText(const QString &text);
    // The text as typed, or none once the command has executed.
    void echo(const std::optional<QString> &text) const;
    void dimmerCheckChanged(const QString &dimmer) const;
    void channelsChanged() const;
    void setClickClearsCommand(bool on) const;
    // A command refused whole says why, in the log and where the operator looks.
    void reportRefusedCommand(const QString &why);
    // The last refusal no longer holds (the question it spoke of was
    // answered, the show changed since, another command came): it goes from
    // where it was shown, with any other answer shown there. With a text,
    // only a last refusal of that text goes.
    void withdrawRefusal(const QString &onlyThis = QString());

    bool nextCueCommandMode() const { return m_nextCueCommandMode; }
    void setNextCueCommandMode(bool on);
    // The cue commands address: the next cue in next-cue mode, else the
    // current cue of the display mode.
    std::shared_ptr<QZCue> currentCueForCommand() const;
    const QString &lastCommand() const { return m_lastCommand; }
    void setLastCommand(const QString &text);
    float lastLevel() const { return m_lastLevel; }
    // Kept only for 0 < level <= 100.
    void setLastLevel(float level);

private:
    QZCueDocument &m_doc;
    QZCommandLineView *m_view = nullptr;
    QZCommandLineFeedback *m_feedback = nullptr;
    QString m_lastCommand;
    bool m_nextCueCommandMode = false;
    float m_lastLevel = 100;
};

} // namespace tessaline
