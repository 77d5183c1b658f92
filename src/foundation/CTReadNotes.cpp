#include "foundation/CTReadNotes.h"

namespace tessaline {

namespace {
thread_local CTReadNotes *t_collecting = nullptr;
thread_local qint64 t_line = 0;
} // namespace

CTReadNotes::Scope::Scope(CTReadNotes &notes) : m_previous(t_collecting), m_previousLine(t_line)
{
    t_collecting = &notes;
    t_line = 0;
}

CTReadNotes::Scope::~Scope()
{
    // The lines belong to the tree that was read, which is gone after it.
    if (t_collecting)
        t_collecting->m_lines.clear();
    t_collecting = m_previous;
    t_line = m_previousLine;
}

CTReadNotes::At::At(qint64 line) : m_previous(t_line)
{
    t_line = line;
}

CTReadNotes::At::~At()
{
    t_line = m_previous;
}

bool CTReadNotes::isCollecting()
{
    return t_collecting != nullptr;
}

void CTReadNotes::rememberLineOf(const void *element, qint64 line)
{
    if (t_collecting)
        t_collecting->m_lines.insert(element, line);
}

qint64 CTReadNotes::lineOf(const void *element)
{
    return t_collecting ? t_collecting->m_lines.value(element, 0) : 0;
}

void CTReadNotes::note(const QString &text, qint64 line)
{
    if (!t_collecting)
        return;
    qint64 at = t_line;
    if (line > 0)
        at = t_line > 0 ? t_line + line - 1 : line;
    t_collecting->m_notes.append({at, text});
}

void CTReadNotes::noteForElement(const void *element, const QString &text)
{
    if (!t_collecting)
        return;
    const qint64 line = t_collecting->m_lines.value(element, 0);
    t_collecting->m_notes.append({line > 0 ? line : t_line, text});
}

QString CTReadNotes::summary(int max) const
{
    // What concerns the whole file (what was left out of it) comes first, so
    // that a long list of line notes never hides it.
    QList<const Note *> ordered;
    for (const Note &note : m_notes)
        if (note.line <= 0)
            ordered << &note;
    for (const Note &note : m_notes)
        if (note.line > 0)
            ordered << &note;
    QStringList lines;
    for (const Note *note : ordered) {
        if (lines.size() == max)
            break;
        lines << (note->line > 0 ? QStringLiteral("line %1: %2").arg(note->line).arg(note->text) : note->text);
    }
    if (m_notes.size() > max)
        lines << QStringLiteral("and %1 more").arg(m_notes.size() - max);
    return lines.join(u'\n');
}

} // namespace tessaline
