/*
 * Keeps a text together with the runs of attributes that cover it. Both append methods and the
 * constructor end in the same append, which skips empty text and joins a run to an equal one
 * before it. The run lengths therefore add up to the text length, which the position lookup relies
 * on.
 */
#include "platform/CTAttributedString.h"

namespace tessaline {

CTTextAttributes CTTextAttributes::fontWithTextColor(const QString &family, double size, bool bold)
{
    CTTextAttributes attributes;
    attributes.fontFamily = family;
    attributes.fontSize = size;
    attributes.bold = bold;
    attributes.foreground = Foreground::TextColor;
    return attributes;
}

CTTextAttributes CTTextAttributes::textColorOnly()
{
    CTTextAttributes attributes;
    attributes.foreground = Foreground::TextColor;
    return attributes;
}

CTAttributedString::CTAttributedString(const QString &text, const CTTextAttributes &attributes)
{
    append(text, attributes);
}

const CTTextAttributes *CTAttributedString::attributesAtIndex(qsizetype index) const
{
    if (index < 0)
        return nullptr;
    for (const Run &run : m_runs) {
        // With runs of 3 and 4, index 5 passes the first run, becomes 2 and falls in the second;
        // index 7 runs off the end.
        if (index < run.length)
            return &run.attributes;
        index -= run.length;
    }
    return nullptr;
}

void CTAttributedString::append(const QString &text, const CTTextAttributes &attributes)
{
    if (text.isEmpty())
        return;
    m_text += text;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes)
        m_runs.last().length += text.size();
    else
        m_runs.append(Run{text.size(), attributes});
}

void CTAttributedString::append(const CTAttributedString &other)
{
    qsizetype start = 0;
    for (const Run &run : other.m_runs) {
        append(other.m_text.mid(start, run.length), run.attributes);
        start += run.length;
    }
}

void CTAttributedString::setAttributes(const CTTextAttributes &attributes)
{
    m_runs.clear();
    // An empty text gets no run, so attributes given to it are not remembered.
    if (!m_text.isEmpty())
        m_runs.append(Run{m_text.size(), attributes});
}

} // namespace tessaline
