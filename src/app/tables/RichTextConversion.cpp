/*
 * Converts the show's text, a string with runs of attributes, into Qt's blocks and fragments and
 * back, and recolours a selection. formatFor() and attributesFor() are each other's counterpart
 * and share a private format property that marks the system's text colour, which a brush alone
 * could not tell from a chosen colour. Code that sets a colour must keep the property and the
 * brush from standing together, because attributesFor() looks at the property first.
 */
#include "app/tables/RichTextConversion.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace tessaline {

namespace {

// Marks a run whose colour is the system's text colour.
constexpr int kTextColorProperty = QTextFormat::UserProperty + 1;

QTextCharFormat formatFor(const CTTextAttributes &a)
{
    QTextCharFormat format;
    if (!a.fontFamily.isEmpty())
        format.setFontFamilies({a.fontFamily});
    if (a.fontSize > 0)
        format.setFontPointSize(a.fontSize);
    format.setFontWeight(a.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(a.italic);
    // Any underline style other than 0 becomes a plain underline, and attributesFor() reads it
    // back as 1.
    format.setFontUnderline(a.underlineStyle != 0);
    if (a.foreground == CTTextAttributes::Foreground::Color)
        format.setForeground(a.color.toQColor());
    else if (a.foreground == CTTextAttributes::Foreground::TextColor)
        format.setProperty(kTextColorProperty, true);
    return format;
}

CTTextAttributes attributesFor(const QTextCharFormat &format)
{
    CTTextAttributes a;
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        a.fontFamily = families.first();
    // Qt gives 0 for a size that was not set, and formatFor() skips sizes of 0, so "no size"
    // survives the way there and back.
    a.fontSize = format.fontPointSize();
    // Heavier weights than Bold count as bold too and are written back as plain Bold.
    a.bold = format.fontWeight() >= QFont::Bold;
    a.italic = format.fontItalic();
    a.underlineStyle = format.fontUnderline() ? 1 : 0;
    if (format.hasProperty(kTextColorProperty)) {
        a.foreground = CTTextAttributes::Foreground::TextColor;
    } else if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor c = format.foreground().color();
        a.foreground = CTTextAttributes::Foreground::Color;
        a.color = CTColor::colorWithCalibratedRed(c.redF(), c.greenF(), c.blueF(), c.alphaF());
    }
    return a;
}

} // namespace

void fillTextDocument(QTextDocument &document, const CTAttributedString &text)
{
    document.clear();
    QTextCursor cursor(&document);
    // Runs carry only lengths, so their start is summed up here: runs of 5 and 3 characters cover
    // 0 to 4 and 5 to 7.
    qsizetype at = 0;
    for (const CTAttributedString::Run &run : text.runs()) {
        cursor.insertText(text.string().mid(at, run.length), formatFor(run.attributes));
        at += run.length;
    }
    // Text beyond the last run is still inserted; it takes the character format the cursor has at
    // that point.
    if (at < text.length())
        cursor.insertText(text.string().mid(at));
}

CTAttributedString attributedStringFromTextDocument(const QTextDocument &document)
{
    CTAttributedString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Qt splits inserted text into blocks at each line feed. Putting the line feed back before
        // every block but the first gives "a\nb" for two blocks, with none added at the end.
        if (block != document.begin())
            text.append(QStringLiteral("\n"), attributesFor(block.charFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid())
                text.append(fragment.text(), attributesFor(fragment.charFormat()));
        }
    }
    return text;
}

void mergeForegroundIntoSelection(QTextCursor &cursor, const CTTextAttributes &attributes)
{
    if (!cursor.hasSelection())
        return;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextDocument *document = cursor.document();
    // Each piece keeps its own font and takes the colour; the pieces are
    // gathered first, as changing formats splits the fragments.
    struct Piece
    {
        int from;
        int to;
        QTextCharFormat format;
    };
    QList<Piece> pieces;
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment to the selection: with 4 to 10 selected, a fragment from 0 to 6
            // gives the piece 4 to 6. A fragment outside gives from >= to and is left out.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from < to)
                pieces.append({from, to, fragment.charFormat()});
        }
    }
    for (Piece &piece : pieces) {
        if (attributes.foreground == CTTextAttributes::Foreground::Color) {
            piece.format.setForeground(attributes.color.toQColor());
            piece.format.clearProperty(kTextColorProperty);
        } else {
            // Brush and property are swapped together, here and above; a property left behind
            // would hide a chosen colour when the text is read back.
            piece.format.clearForeground();
            piece.format.setProperty(kTextColorProperty, true);
        }
        QTextCursor part(document);
        part.setPosition(piece.from);
        part.setPosition(piece.to, QTextCursor::KeepAnchor);
        // This replaces the whole format, which is why each piece brings its own copy: one format
        // for the entire selection would give all its text the same font.
        part.setCharFormat(piece.format);
    }
}

} // namespace tessaline
