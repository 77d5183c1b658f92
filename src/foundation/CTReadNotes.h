#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace tessaline {

// What the readers changed or left out of a file while taking it in (a value
// out of range, a count too large, a text cut short, bytes that are not
// UTF-8), with the file line it happened on, so that the show that opens can
// say so to the operator. Readers keep their rules and their log lines; a
// note is told in addition, and only while someone collects: a Scope on the
// same thread. Without one, note() does nothing.
// Threads: each thread collects into its own scope; a list belongs to the
// thread whose scope fills it.
class CTReadNotes
{
public:
    struct Note
    {
        qint64 line = 0; // 0: the file as a whole
        QString text;
    };

    // While it lives, notes made on this thread go into the list (scopes nest:
    // the innermost collects).
    class Scope
    {
    public:
        explicit Scope(CTReadNotes &notes);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        CTReadNotes *m_previous;
        qint64 m_previousLine;
    };

    // While it lives, the readers work on the element or text that begins on
    // this line of the file: note() lines count from it.
    class At
    {
    public:
        explicit At(qint64 line);
        ~At();
        At(const At &) = delete;
        At &operator=(const At &) = delete;

    private:
        qint64 m_previous;
    };

    // A note for the collecting scope, if any. line 0: the line of the
    // element being read (At); a line above 0 counts within it (1 is the
    // element's own line), or is the file's line when no element is set.
    static void note(const QString &text, qint64 line = 0);
    // A note about an element read while collecting, at its line.
    static void noteForElement(const void *element, const QString &text);
    static bool isCollecting();
    // The file line an element read while collecting began on (the parser
    // tells it); 0 when unknown. Keyed by address: only while the tree lives.
    static void rememberLineOf(const void *element, qint64 line);
    static qint64 lineOf(const void *element);

    const QList<Note> &notes() const { return m_notes; }
    bool isEmpty() const { return m_notes.isEmpty(); }
    void clear() { m_notes.clear(); }
    // One note a line ("line 12: ..."), at most max of them, then how many more.
    QString summary(int max = 12) const;

private:
    QList<Note> m_notes;
    QHash<const void *, qint64> m_lines;
};

} // namespace tessaline
