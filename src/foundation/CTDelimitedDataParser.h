#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaline {

// Splits CSV or tab-separated text into lines of field texts, with double-quote
// quoting in the CSV manner. A character-driven state machine; one parse at a
// time per parser. Owns only its working buffers; touches nothing else.
// Any thread may use its own parser; the static parseStringDelimiter is reentrant.
class CTDelimitedDataParser
{
public:
    using Line = QStringList;
    using Lines = QList<QStringList>;

    enum State : int { kErrorState = -1, kBetweenLines = 0, kInValue = 1, kInQuotes = 2, kAfterQuote = 3 };

    CTDelimitedDataParser() = default;

    // The lines of the text, or nullopt when the text is not well formed
    // (a stray character after a closing quote, or a quote left open).
    static std::optional<Lines> parseStringDelimiter(const QString &text, QChar delimiter);
    std::optional<Lines> parseStringWithDelimiter(const QString &text, QChar delimiter);

    void processCharacter(QChar c);
    void doInitialCharacter(QChar c);
    void doValueCharacter(QChar c);
    void doQuoteModeCharacter(QChar c);
    void doCharacterAfterAnotherQuote(QChar c);

    QChar delimiter() const { return m_delimiter; }
    bool matchesDelimiter(QChar c) const { return c == m_delimiter; }
    const QString &currentValue() const { return m_cvalue; }
    void resetCurrentValue() { m_cvalue.clear(); }
    void finishCurrentValue();
    const Line &currentLine() const { return m_cline; }
    void resetCurrentLine() { m_cline = Line(); }
    void finishCurrentLine();
    bool isValid() const { return m_valid; }
    int state() const { return m_state; }

private:
    // A delimiter ends the field, a line break the field and the line.
    bool finishAtSeparator(QChar c);

    Lines m_results;
    Line m_cline;
    QString m_cvalue;
    bool m_valid = true;
    int m_state = kBetweenLines;
    QChar m_delimiter = QLatin1Char(',');
};

} // namespace tessaline
