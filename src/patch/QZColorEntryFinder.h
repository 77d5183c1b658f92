#pragma once

#include "patch/QZColorLibrary.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tessaline {

class CTUndoManager;
class QZColorEntryFinder;

// What a finder needs from whoever asked for a colour.
class QZColorEntryFinderDelegate
{
public:
    virtual ~QZColorEntryFinderDelegate() = default;
    // Colours searched before the shared ones (a show's own colours), or nullptr.
    virtual QZColorLibrary::Ptr colorsForColorEntryFinder() = 0;
    // The user chose in the chooser; read selectedEntry(), selectedName() and context().
    virtual void resultReturnedFromQZColorEntryFinder(QZColorEntryFinder &finder) = 0;
};

// Finds a colour entry by name for the channel inspector and the defined-value
// editor: one match is selected at once; several open a chooser whose choice
// comes back through the delegate.
// Owns its results and lists; the delegate, the undo manager and the window are
// not owned. The chooser itself is a window of the show windows, which show
// chooserTitles() and end with didEndSheetReturnCode(). Main thread only.
class QZColorEntryFinder
{
public:
    QZColorEntryFinder(QZColorEntryFinderDelegate *delegate, const QVariant &context);

    QZColorEntryFinderDelegate *delegate() const { return m_delegate; }
    void setDelegate(QZColorEntryFinderDelegate *delegate) { m_delegate = delegate; }
    const QVariant &context() const { return m_context; }
    void setContext(const QVariant &context) { m_context = context; }
    const QString &searchString() const { return m_sstr; }
    void setSearchString(const QString &text) { m_sstr = text; }
    CTUndoManager *undoManager() const { return m_undoer; }
    void setUndoManager(CTUndoManager *undoer) { m_undoer = undoer; }
    const QZColorEntryList &results() const { return m_searchResults; }
    void setResults(const QZColorEntryList &results) { m_searchResults = results; }
    const std::optional<QStringList> &preferredTitleList() const { return m_preferredList; }
    void setPreferredTitleList(const std::optional<QStringList> &titles) { m_preferredList = titles; }
    const std::optional<QStringList> &prefixList() const { return m_prefixList; }
    void setPrefixList(const std::optional<QStringList> &prefixes) { m_prefixList = prefixes; }
    const QZColorEntry::Ptr &selectedEntry() const { return m_selected; }

    // Splits at ","; a null or empty text leaves the list as it is.
    void setPrefixlistWithString(const QString &text);
    void setPrefixListWithDefaults();

    QZColorEntryList documentColorEntries() const;
    QString selectedName() const;

    // True when the chooser is to be shown (the answer comes later through the
    // delegate); false otherwise, with the single match, or nothing, selected.
    bool findColorEntryWithStringModalWindowUndoManager(const QString &text, QObject *modalWindow,
                                                        CTUndoManager *undoManager);
    QObject *chooserParentWindow() const { return m_chooserParentWindow.data(); }
    // The chooser's items: each result's title, then the search text itself.
    QStringList chooserTitles() const;
    // An index of 0 or more picks that result (nothing for the search-text item)
    // and tells the delegate; a negative code is a cancel.
    void didEndSheetReturnCode(int returnCode);

private:
    QZColorEntryList m_searchResults;
    std::optional<QStringList> m_preferredList;
    std::optional<QStringList> m_prefixList;
    CTUndoManager *m_undoer = nullptr;
    QZColorEntryFinderDelegate *m_delegate = nullptr;
    QVariant m_context;
    QString m_sstr;
    QPointer<QObject> m_chooserParentWindow;
    QZColorEntry::Ptr m_selected;
};

} // namespace tessaline
