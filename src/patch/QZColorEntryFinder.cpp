/*
 * Looks up colour entries for a typed text and settles on one, asking the user when several match.
 * A search stores its results and text; chooserTitles lists them for the sheet, and
 * didEndSheetReturnCode turns the chosen row into the selection and tells the delegate. The row
 * order links these two, so they must agree.
 */
#include "patch/QZColorEntryFinder.h"

#include "foundation/CTTextConversions.h"
#include "platform/CTUserDefaults.h"

namespace tessaline {

QZColorEntryFinder::QZColorEntryFinder(QZColorEntryFinderDelegate *delegate, const QVariant &context)
    : m_delegate(delegate), m_context(context)
{
}

void QZColorEntryFinder::setPrefixlistWithString(const QString &text)
{
    // An empty text, such as an unset default, leaves the present prefixes in place.
    if (text.isEmpty())
        return;
    m_prefixList = splitString(text, QStringLiteral(","));
}

void QZColorEntryFinder::setPrefixListWithDefaults()
{
    setPrefixlistWithString(
        CTUserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(ColorSearchPrefixesKey)));
}

QZColorEntryList QZColorEntryFinder::documentColorEntries() const
{
    if (!m_delegate)
        return {};
    const QZColorLibrary::Ptr colors = m_delegate->colorsForColorEntryFinder();
    return colors ? colors->entries() : QZColorEntryList();
}

QString QZColorEntryFinder::selectedName() const
{
    // With no entry selected the typed text itself serves as the name.
    return m_selected ? m_selected->name() : m_sstr;
}

// Returns true only when several entries match and a chooser is needed. False covers both a single
// match, already selected, and no match or a disabled search, where the selection is empty; the
// delegate is not called in either case.
bool QZColorEntryFinder::findColorEntryWithStringModalWindowUndoManager(const QString &text, QObject *modalWindow,
                                                                        CTUndoManager *undoManager)
{
    m_selected.reset();
    if (CTUserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(DisableColorSearchKey)))
        return false;
    const QZColorEntryList own = documentColorEntries();
    QZColorEntryList found;
    if (m_preferredList)
        found = QZColorLibrary::findEntriesMatchingStringAndPrefixTitleListAlternateEntries(text, m_prefixList,
                                                                                           m_preferredList, own);
    // The wider search runs only if the preferred list is absent or gave nothing.
    if (found.isEmpty())
        found = QZColorLibrary::findEntriesMatchingStringAndPrefixAlternateEntries(text, m_prefixList, own);
    if (found.isEmpty())
        return false;
    m_searchResults = found;
    m_sstr = text;
    m_undoer = undoManager;
    if (found.size() == 1) {
        m_selected = found.first();
        return false;
    }
    m_chooserParentWindow = modalWindow;
    return true;
}

QStringList QZColorEntryFinder::chooserTitles() const
{
    QStringList titles;
    for (const QZColorEntry::Ptr &entry : m_searchResults)
        titles.append(entry->titleString());
    // The typed text takes the row after the last result: with three results it is row 3.
    titles.append(m_sstr);
    return titles;
}

void QZColorEntryFinder::didEndSheetReturnCode(int returnCode)
{
    if (returnCode >= 0) {
        // A code equal to the number of results is the typed text's row, so nothing is selected
        // and selectedName returns the text. Negative codes skip this block and leave the delegate
        // uninformed.
        m_selected = returnCode < m_searchResults.size() ? m_searchResults.at(returnCode) : nullptr;
        if (m_delegate)
            m_delegate->resultReturnedFromQZColorEntryFinder(*this);
    }
    m_chooserParentWindow.clear();
}

} // namespace tessaline
