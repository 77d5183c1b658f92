/*
 * Turns attributed text into RTF and reads RTF back. Writing goes over the runs twice: first to
 * collect font families and colours into tables, then to write the text with controls that point
 * into those tables by position. Reading is one forward scan that splits the input into groups,
 * control words and text. The end of a group brings back the attributes from before it, and a
 * table entry must have been read before the text that refers to it. Input that breaks off early
 * still gives the text read so far.
 */
#include "platform/CTRTFCodec.h"

#include "platform/CTNumberText.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaline {

namespace {

// Bounds the reader's stacks: one group deeper than this ends the reading, and the text gathered
// until then is returned.
constexpr int kMaxDepth = 512;

// Values outside 0 to 1 are clamped first: 0.5 gives 127.5, rounded to 128, and 1.2 gives 255. The
// reader divides by 255 again, so 0.5 comes back as 128/255.
int component255(double value)
{
    return int(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
}

void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += u'\\';
            out += c;
        } else if (u == u'\n') {
            out += QStringLiteral("\\\n");
        } else if (u == u'\t') {
            // The space ends the control word; without it a tab before "le" would read as \table.
            // The reader swallows this one space.
            out += QStringLiteral("\\tab ");
        } else if (u < 0x80 && u != u'\r') {
            out += c;
        } else {
            out += QStringLiteral("\\u%1?").arg(qint16(u));
        }
    }
}

} // namespace

QString CTRTFCodec::rtfFromAttributedString(const CTAttributedString &text)
{
    // Positions in these lists become the numbers that the controls use, so neither list may be
    // reordered after this pass.
    QStringList fonts;
    QList<QString> colors; // "\redR\greenG\blueB"
    for (const auto &run : text.runs()) {
        if (!run.attributes.fontFamily.isEmpty() && !fonts.contains(run.attributes.fontFamily))
            fonts << run.attributes.fontFamily;
        if (run.attributes.foreground == CTTextAttributes::Foreground::Color) {
            const CTColor &color = run.attributes.color;
            const QString entry = QStringLiteral("\\red%1\\green%2\\blue%3")
                                      .arg(component255(color.redComponent()))
                                      .arg(component255(color.greenComponent()))
                                      .arg(component255(color.blueComponent()));
            if (!colors.contains(entry))
                colors << entry;
        }
    }
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl");
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out += QStringLiteral("{\\f%1 ").arg(i);
        appendEscaped(out, fonts.at(i));
        out += QStringLiteral(";}");
    }
    // The lone ";" is entry 0, the default colour that \cf0 selects. The collected colours
    // therefore count from 1.
    out += QStringLiteral("}\n{\\colortbl;");
    for (const QString &entry : colors)
        out += entry + u';';
    out += QStringLiteral("}\n\\pard\\plain ");

    // The header ends in \plain, so the reader also starts from default attributes, and a first
    // run equal to them needs no controls.
    CTTextAttributes current;
    qsizetype start = 0;
    for (const auto &run : text.runs()) {
        const CTTextAttributes &a = run.attributes;
        QString controls;
        if (a.fontFamily != current.fontFamily || a.fontSize != current.fontSize || a.bold != current.bold ||
            a.italic != current.italic || a.underlineStyle != current.underlineStyle ||
            a.foreground != current.foreground || !(a.color == current.color)) {
            // Every change restarts from \plain and states the whole set again, so nothing has to
            // be switched off: going from bold italic to italic writes \i and no \b0.
            controls += QStringLiteral("\\plain");
            if (!a.fontFamily.isEmpty())
                controls += QStringLiteral("\\f%1").arg(fonts.indexOf(a.fontFamily));
            // \fs counts half points: 12.5 gives \fs25. A size of 0 means none is set and writes
            // nothing.
            if (a.fontSize > 0)
                controls += QStringLiteral("\\fs%1").arg(roundHalfAway(a.fontSize * 2));
            if (a.bold)
                controls += QStringLiteral("\\b");
            if (a.italic)
                controls += QStringLiteral("\\i");
            if (a.underlineStyle == 1)
                controls += QStringLiteral("\\ul");
            else if (a.underlineStyle > 1)
                controls += QStringLiteral("\\ulth");
            if (a.foreground == CTTextAttributes::Foreground::TextColor) {
                controls += QStringLiteral("\\cf0");
            } else if (a.foreground == CTTextAttributes::Foreground::Color) {
                // Must be built exactly as in the first pass: if the entry were not found, indexOf
                // would give -1 and the run \cf0, the text colour.
                const QString entry = QStringLiteral("\\red%1\\green%2\\blue%3")
                                          .arg(component255(a.color.redComponent()))
                                          .arg(component255(a.color.greenComponent()))
                                          .arg(component255(a.color.blueComponent()));
                controls += QStringLiteral("\\cf%1").arg(colors.indexOf(entry) + 1);
            }
            // The space keeps \b before "lue" from reading as \blue. A text that itself begins
            // with a space keeps it, as the reader drops just one.
            out += controls + u' ';
            current = a;
        }
        // Relies on the runs lying end to end in the string: a run starts at the sum of the
        // lengths before it.
        appendEscaped(out, text.string().mid(start, run.length));
        start += run.length;
    }
    out += QStringLiteral("}");
    return out;
}

namespace {

struct GroupState
{
    CTTextAttributes attributes;
    bool skip = false;
    int unicodeSkip = 1;
};

// Decides whether text is a font name, dropped or part of the document, and whether ";" separates
// entries.
enum class Table { None, Fonts, Colors };

// Good for one text: read() appends to members that nothing resets.
class Reader
{
public:
    explicit Reader(const QString &rtf) : m_in(rtf) {}

    // Each turn of the loop takes one token at i and moves past it, or ends the scan. state and
    // table describe the current group; stack and tables hold those of the enclosing groups and
    // must grow and shrink together.
    CTAttributedString read()
    {
        std::vector<GroupState> stack;
        GroupState state;
        std::vector<Table> tables;
        Table table = Table::None;
        QString fontName;
        qint64 fontNumber = 0;
        int red = 0, green = 0, blue = 0;
        bool colorHasValue = false;
        int pendingSkip = 0; // fallback characters after \uN still to drop

        // All text passes through here, so skipping is decided in one place. In the font table the
        // pieces add up to a name until ";" or "}" ends it.
        auto emit = [&](const QString &text) {
            if (state.skip || text.isEmpty())
                return;
            if (table == Table::Fonts) {
                fontName += text;
                return;
            }
            if (table == Table::Colors)
                return;
            m_out.append(text, state.attributes);
        };

        const qsizetype n = m_in.size();
        qsizetype i = 0;
        bool firstInGroup = false;
        while (i < n) {
            const QChar c = m_in.at(i);
            if (c == u'{') {
                if (int(stack.size()) >= kMaxDepth)
                    break;
                stack.push_back(state);
                tables.push_back(table);
                firstInGroup = true;
                ++i;
                continue;
            }
            if (c == u'}') {
                // The brace completes a name that no ";" ended, and must do so before the outer
                // table comes back. After "{\f0 Arial;}" the name is already empty, so the font is
                // not added twice.
                if (table == Table::Fonts && !fontName.isEmpty()) {
                    finishFont(fontNumber, fontName);
                    fontName.clear();
                }
                // A brace without an open group ends the reading; whatever follows it is ignored.
                if (stack.empty())
                    break;
                state = stack.back();
                stack.pop_back();
                table = tables.back();
                tables.pop_back();
                firstInGroup = false;
                ++i;
                continue;
            }
            // True for the token right after "{", where a control word names the destination of
            // the group.
            const bool wasFirst = firstInGroup;
            firstInGroup = false;
            if (c == u'\\') {
                ++i;
                if (i >= n)
                    break;
                const QChar d = m_in.at(i);
                if (d == u'\\' || d == u'{' || d == u'}') {
                    // An escaped character counts as one fallback character.
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else
                        emit(QString(d));
                    ++i;
                    continue;
                }
                if (d == u'\n' || d == u'\r') {
                    // This is how the writer stores a line feed; a bare line break in the file is
                    // mere layout and is ignored further down.
                    emit(QStringLiteral("\n"));
                    ++i;
                    continue;
                }
                if (d == u'*') {
                    // Lasts until the group's "}" restores the outer state; groups nested inside
                    // inherit it.
                    state.skip = true;
                    ++i;
                    continue;
                }
                if (d == u'\'') {
                    const QString hex = m_in.mid(i + 1, 2);
                    // Moves by the characters really there, so an input that ends in \'e stays
                    // within bounds.
                    i += 1 + hex.size();
                    bool ok = false;
                    const int value = hex.toInt(&ok, 16);
                    if (pendingSkip > 0) {
                        --pendingSkip;
                    } else if (ok) {
                        QStringDecoder decoder("windows-1252");
                        const char byte = char(value);
                        emit(QString(decoder(QByteArray(&byte, 1))));
                    }
                    continue;
                }
                if (!d.isLetter()) {
                    // A control symbol we do not use (\~ \- \_ ...).
                    if (d == u'~')
                        emit(QStringLiteral("\u00a0"));
                    ++i;
                    continue;
                }
                qsizetype start = i;
                while (i < n && m_in.at(i).isLetter() && i - start < 32)
                    ++i;
                const QString word = m_in.mid(start, i - start);
                bool hasParameter = false;
                qint64 parameter = 0;
                if (i < n && (m_in.at(i) == u'-' || m_in.at(i).isDigit())) {
                    qsizetype p = i;
                    if (m_in.at(p) == u'-')
                        ++p;
                    // Ten characters at most, a minus included, so the value fits 64 bits easily.
                    while (p < n && m_in.at(p).isDigit() && p - i < 10)
                        ++p;
                    parameter = integerValue(QStringView(m_in).mid(i, p - i));
                    // A minus alone is no parameter; a digit has to follow it.
                    hasParameter = p > i + (m_in.at(i) == u'-' ? 1 : 0);
                    i = p;
                }
                // One space belongs to the control word; a second one is text.
                if (i < n && m_in.at(i) == u' ')
                    ++i;
                if (wasFirst && isSkippedDestination(word)) {
                    state.skip = true;
                    continue;
                }
                if (word == QLatin1String("fonttbl")) {
                    table = Table::Fonts;
                } else if (word == QLatin1String("colortbl")) {
                    table = Table::Colors;
                } else if (table == Table::Fonts && word == QLatin1String("f")) {
                    // In "\f0\fnil Arial;" the number is 0, \fnil goes to control(), which ignores
                    // it, and the text becomes the name.
                    fontNumber = parameter;
                    fontName.clear();
                } else if (table == Table::Colors) {
                    colorHasValue = true;
                    if (word == QLatin1String("red"))
                        red = int(std::clamp<qint64>(parameter, 0, 255));
                    else if (word == QLatin1String("green"))
                        green = int(std::clamp<qint64>(parameter, 0, 255));
                    else if (word == QLatin1String("blue"))
                        blue = int(std::clamp<qint64>(parameter, 0, 255));
                } else {
                    control(word, hasParameter, parameter, state, emit, pendingSkip);
                }
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                ++i;
                continue;
            }
            if (table == Table::Colors && c == u';') {
                // For "\colortbl;\red255\green0\blue0;" the first ";" adds an entry without a
                // colour and the second adds red as entry 1. Entries past the limit are dropped,
                // and a \cf naming one falls back to the text colour.
                if (m_colors.size() < 4096)
                    m_colors.push_back(colorHasValue ? std::optional<CTColor>(CTColor::colorWithCalibratedRed(
                                                           red / 255.0, green / 255.0, blue / 255.0))
                                                     : std::nullopt);
                red = green = blue = 0;
                colorHasValue = false;
                ++i;
                continue;
            }
            if (table == Table::Fonts && c == u';') {
                finishFont(fontNumber, fontName);
                fontName.clear();
                ++i;
                continue;
            }
            // Plain text up to the next special character.
            qsizetype end = i;
            // The tests above have ruled out a stop character at i, so end advances by at least
            // one and the scan cannot stall. Outside the tables ";" is ordinary text.
            while (end < n && m_in.at(end) != u'\\' && m_in.at(end) != u'{' && m_in.at(end) != u'}' &&
                   m_in.at(end) != u'\n' && m_in.at(end) != u'\r' && !(table != Table::None && m_in.at(end) == u';'))
                ++end;
            QString text = m_in.mid(i, end - i);
            if (pendingSkip > 0) {
                const qsizetype dropped = std::min<qsizetype>(pendingSkip, text.size());
                text.remove(0, dropped);
                pendingSkip -= int(dropped);
            }
            emit(text);
            i = end;
        }
        return m_out;
    }

private:
    static bool isSkippedDestination(const QString &word)
    {
        static const QStringList skipped{QStringLiteral("info"),     QStringLiteral("stylesheet"),
                                          QStringLiteral("pict"),     QStringLiteral("header"),
                                          QStringLiteral("footer"),   QStringLiteral("listtable"),
                                          QStringLiteral("expandedcolortbl"), QStringLiteral("object")};
        return skipped.contains(word);
    }

    void finishFont(qint64 number, const QString &name)
    {
        if (m_fonts.size() < 4096)
            m_fonts.append({number, name.trimmed()});
    }

    // The first entry with the number wins. An unknown number gives an empty family, which the
    // writer treats as no font set.
    QString fontFamily(qint64 number) const
    {
        for (const auto &font : m_fonts)
            if (font.first == number)
                return font.second;
        return QString();
    }

    // Applies one control word to the current group's state; words it does not know, \pard among
    // them, change nothing.
    template <typename Emit>
    void control(const QString &word, bool hasParameter, qint64 parameter, GroupState &state, Emit &emit,
                 int &pendingSkip)
    {
        CTTextAttributes &a = state.attributes;
        // \b and \b1 switch on, \b0 switches off.
        const bool on = !hasParameter || parameter != 0;
        if (word == QLatin1String("par") || word == QLatin1String("line")) {
            emit(QStringLiteral("\n"));
        } else if (word == QLatin1String("tab")) {
            emit(QStringLiteral("\t"));
        } else if (word == QLatin1String("plain")) {
            a = CTTextAttributes();
        } else if (word == QLatin1String("b")) {
            a.bold = on;
        } else if (word == QLatin1String("i")) {
            a.italic = on;
        } else if (word == QLatin1String("ul")) {
            a.underlineStyle = on ? 1 : 0;
        } else if (word == QLatin1String("ulth")) {
            a.underlineStyle = on ? 2 : 0;
        } else if (word == QLatin1String("ulnone")) {
            a.underlineStyle = 0;
        } else if (word == QLatin1String("fs")) {
            // Half points back to points: \fs25 gives 12.5, with 10000 as the ceiling. A missing,
            // zero or negative parameter gives 0, no size set.
            a.fontSize = hasParameter && parameter > 0 ? std::min<qint64>(parameter, 20000) / 2.0 : 0;
        } else if (word == QLatin1String("f")) {
            a.fontFamily = fontFamily(parameter);
        } else if (word == QLatin1String("cf")) {
            const qint64 index = parameter;
            if (index < 0 || index >= qint64(m_colors.size()) || !m_colors[size_t(index)]) {
                a.foreground = CTTextAttributes::Foreground::TextColor;
                a.color = CTColor();
            } else {
                a.foreground = CTTextAttributes::Foreground::Color;
                a.color = *m_colors[size_t(index)];
            }
        } else if (word == QLatin1String("uc")) {
            state.unicodeSkip = int(std::clamp<qint64>(parameter, 0, 8));
        } else if (word == QLatin1String("u") && hasParameter) {
            // -10179 and 55357 both give the unit 0xD83D, so signed and unsigned numbers are read
            // alike.
            emit(QString(QChar(char16_t(quint16(qint16(parameter))))));
            pendingSkip = state.unicodeSkip;
        }
    }

    // A reference, so the text must outlive the Reader, as it does in attributedStringFromRTF.
    const QString &m_in;
    CTAttributedString m_out;
    QList<std::pair<qint64, QString>> m_fonts;
    // Entry k of the colour table; an entry without components (the first,
    // by custom) is the default colour.
    std::vector<std::optional<CTColor>> m_colors;
};

} // namespace

std::optional<CTAttributedString> CTRTFCodec::attributedStringFromRTF(const QString &rtf)
{
    if (!rtf.startsWith(QLatin1String("{\\rtf")))
        return std::nullopt;
    return Reader(rtf).read();
}

} // namespace tessaline
